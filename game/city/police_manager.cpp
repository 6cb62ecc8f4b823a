// The police manager's switches, suspect records and queries.
#include "game/city/police_manager.h"

#include <algorithm>

#include "game/ai/hunt_manager.h"
#include "game/framework/engine_handles.h"
#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"

namespace {

// Null both without a game and without a mission, so callers test the result before using it.
C_mission* PoliceMission() { return g_game ? g_game->GetMission() : nullptr; }

}  // namespace

bool S_police_timer::Advance(uint32_t dt) {
  accumulated += dt;
  // A sum equal to the period does not fire yet: with a period of 330, 330 returns false, while
  // 331 fires and leaves 1.
  if (accumulated <= period) return false;
  // One period comes off per call, so a long frame is paid back later: 1000 ms against 330 fires
  // once and leaves 670, which lets the following calls fire too.
  accumulated -= period;
  return true;
}

void S_police_suspect::RaiseLevel(uint16_t n, int32_t why) {
  // An equal level also returns here, so the reason that first reached a level stays until a
  // higher one replaces it.
  if (level >= n) return;
  level = n;
  reason = why;
}

// The reason stays as it was, even when the level rises.
void S_police_suspect::RaiseLevel(uint16_t n) { level = std::max(level, n); }

bool S_police_suspect::HasLivingPursuers() const {
  for (const C_actor* p : pursuers)
    if (p && !p->IsDead()) return true;
  return false;
}

// These periods hold only until Reset gives each timer its own.
C_police_manager::C_police_manager() { timer_a.period = timer_b.period = timer_c.period = 200; }

C_police_manager::~C_police_manager() = default;

S_police_suspect* C_police_manager::FindSuspect(const C_actor* actor) const {
  if (!actor) return nullptr;
  // Testing before the decrement keeps the unsigned index from wrapping, also when the list is
  // empty.
  for (size_t i = suspects.size(); i-- > 0;)
    if (suspects[i]->actor == actor) return suspects[i].get();
  return nullptr;
}

S_police_suspect* C_police_manager::FindSuspectByCar(const C_car* car) const {
  if (!car) return nullptr;
  for (size_t i = suspects.size(); i-- > 0;)
    if (suspects[i]->car == car) return suspects[i].get();
  return nullptr;
}

void C_police_manager::SetActive(bool on, int32_t failure_text, bool variant) {
  // A repeated call with the same state changes nothing, so a new failure text or car variant is
  // ignored too.
  if ((active != 0) == on) return;
  // Must be set before SwitchOn, because AddSuspect refuses every actor while the manager is
  // inactive.
  active = on ? 1 : 0;
  failure_text_id = failure_text;
  car_variant = variant ? 1 : 0;
  spawned.clear();
  // The driver's state 49 stays 0 while the switch makes its models.
  const uintptr_t state = g_y3d_driver ? g_y3d_driver->GetState(kDriverStatePooling) : 0;
  if (g_y3d_driver) g_y3d_driver->SetState(kDriverStatePooling, Y3D_arg{0});
  SwitchOn(on);
  if (g_y3d_driver) g_y3d_driver->SetState(kDriverStatePooling, Y3D_arg{state});
}

void C_police_manager::SwitchOn(bool on) {
  // Runs for both directions of the switch; switching off does nothing more and leaves suspects
  // and pools standing.
  RebuildBridgeNodes();
  if (!on) return;
  C_mission* mission = PoliceMission();
  C_actor* suspect = mission ? mission->GetPlayer() : nullptr;
  // With no player in the mission, the mission change's car is tried before its human, and only an
  // actor of the player type is accepted.
  if (!suspect && g_game) {
    for (C_actor* a : {g_game->mission_change.player_car, g_game->mission_change.player})
      if (a && a->GetType() == kActorPlayer) {
        suspect = a;
        break;
      }
  }
  if (C_human* h = AsHuman(suspect)) AddSuspect(h);
  BuildRoadBlockPools();
}

void C_police_manager::AddSuspect(C_human* human) {
  // A second call for the same human is dropped here, which keeps one record per actor.
  if (!active || !human || FindSuspect(human)) return;
  auto s = std::make_unique<S_police_suspect>();
  s->actor = human;
  s->car = human->GetCar();
  if (s->car) s->car->traffic.police_suspect = 1;
  suspects.push_back(std::move(s));
}

void C_police_manager::RemoveSuspect(C_human* human) {
  if (!active || !human) return;
  for (size_t i = suspects.size(); i-- > 0;) {
    if (suspects[i]->actor != human) continue;
    // Taking a unit off the disposal list takes it out of every pursuit too.
    const std::vector<C_actor*> pursuers = suspects[i]->pursuers;
    // The loop walks a copy because each call erases from the suspect's own pursuer list.
    for (C_actor* p : pursuers) RemoveDisposableActor(p);
    if (suspects[i]->car) suspects[i]->car->traffic.police_suspect = 0;
    // The last record fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    suspects[i] = std::move(suspects.back());
    suspects.pop_back();
    return;
  }
}

void C_police_manager::SetSuspectCar(C_human* human, C_car* car) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(human);
  if (!s) return;
  if (car) {
    car->traffic.police_suspect = 1;
    // Restarts the stored position at the new car, so it no longer holds where an earlier one
    // stood.
    S_vector p;
    car->GetWorldPos(&p);
    s->last_x = p.x;
    s->last_z = p.z;
  } else if (s->car) {
    s->car->traffic.police_suspect = 0;
  }
  s->car = car;
}

void C_police_manager::SetSpeedLimits(float low, float high) {
  speed_limit = low;
  speed_limit_high = high;
}

// Works while the manager is inactive as well, since records outlive a switch-off and would keep a
// dangling pointer.
void C_police_manager::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  for (size_t i = suspects.size(); i-- > 0;) {
    S_police_suspect& s = *suspects[i];
    if (s.actor == actor) {
      // The record moved in from the back was already visited by this downward walk, so none is
      // skipped.
      suspects[i] = std::move(suspects.back());
      suspects.pop_back();
      // The reference s is dead after the pop, so the rest of the body must not run.
      continue;
    }
    if (s.car == actor) s.car = nullptr;
    if (s.known_car == actor) s.known_car = nullptr;
    if (s.rammed_car == actor) s.rammed_car = nullptr;
    std::erase(s.pursuers, actor);
  }
  std::erase(spawned, actor);
}

void C_police_manager::Reset() {
  // Set directly rather than through SetActive, so no switch-off work runs.
  active = 0;
  timer_a = {0, kPolicePassMs};
  timer_b = {0, kPoliceDisposalMs};
  timer_c = {0, kPoliceRedLightMs};
  speed_limit = kPoliceSpeedLimit;
  speed_limit_high = kPoliceSpeedLimitHigh;
  suspects.clear();
  disposable.clear();
  dispatch_logged_state = 0;
  // Done parks the pools at a mission's end; whatever is left goes now.
  ReleaseRoadBlockPools();
}

void C_police_manager::Done() {
  suspects.clear();
  if (g_game) {
    // The player and his car come off the disposal list first, because the full disposal below
    // takes every actor still on it.
    RemoveDisposableActor(g_game->mission_change.player);
    RemoveDisposableActor(g_game->mission_change.player_car);
  }
  RemoveSpawnedActors();
  DisposeFarActors(true);
  // Comes last, as disposal can still hand units back to their pools.
  ReleaseRoadBlockPools();
}

// ---- queries ----

uint32_t C_police_manager::GetSuspectState(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  // Crash bits can outlast the current flags: 0x0004 with a kept 0x0010 gives 0x0014.
  return s ? static_cast<uint32_t>(s->flags | s->crash_flags) : 0;
}

uint32_t C_police_manager::GetSuspectCrashTime(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  return s ? static_cast<uint32_t>(s->crash_time) : 0;
}

uint32_t C_police_manager::GetSuspectFireTime(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  return s ? static_cast<uint32_t>(s->fire_time) : 0;
}

int32_t C_police_manager::GetPursuerCount(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  // Counts every entry, dead units included; GetActivePursuerCount leaves those out.
  return s ? static_cast<int32_t>(s->pursuers.size()) : 0;
}

int32_t C_police_manager::GetSuspectPursuitState(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  return s ? s->pursuit_state : 0;
}

int32_t C_police_manager::GetSuspectLevel(const C_actor* actor) const {
  // This is the standing response, not the record's level field, which belongs to the current
  // pass.
  return GetSuspectPursuitState(actor);
}

int32_t C_police_manager::GetActivePursuerCount(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  if (!s) return 0;
  int32_t n = 0;
  for (const C_actor* p : s->pursuers)
    if (p && !p->IsDead()) ++n;
  return n;
}

int32_t C_police_manager::GetEndedPursuitCount(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  return s ? s->ended_pursuits : 0;
}

bool C_police_manager::IsSuspectIncognito(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  return s && s->incognito;
}

bool C_police_manager::IsEscapeCountdownArmed(const C_actor* actor) const {
  const S_police_suspect* s = FindSuspect(actor);
  return s && s->countdown_armed;
}

bool C_police_manager::IsPlayerWanted() const {
  C_mission* mission = PoliceMission();
  const C_actor* player = mission ? mission->GetPlayer() : nullptr;
  if (!player) return false;
  const S_police_suspect* s = FindSuspect(player);
  if (!s) return false;
  // Any one of the three is enough, but being incognito overrides them all.
  const bool wanted = s->HasLivingPursuers() || s->pursuit_state > 0 || s->countdown_armed;
  return wanted && !s->incognito;
}

bool C_police_manager::GetPoliceItchForPlayer() const {
  C_mission* mission = PoliceMission();
  const C_actor* player = mission ? mission->GetPlayer() : nullptr;
  if (!player) return false;
  // Living pursuers settle the answer here; an incognito player gets false without the hunts being
  // asked.
  if (GetActivePursuerCount(player) > 0) return !IsSuspectIncognito(player);
  return mission->hunts.GetPoliceItch();
}
