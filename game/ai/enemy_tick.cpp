// The enemy's per-frame tick: the head pose, the frozen states, the human's
// own step and the work of the main state (perception, the script program,
// the action step), then the bookkeeping after the human's late update.
#include "game/ai/enemy.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

C_mission* TickMission() { return g_game ? g_game->GetMission() : nullptr; }

}  // namespace

void C_enemy::Update(int32_t dt_ms) {
  if (!alive) return;
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;
  UpdateHeadPose();
  // Frozen: kept standing still (10000 and up), or not ticked at all.
  if (state.main_state >= kEnemyExtraState) Stop();
  if (state.main_state >= kEnemyBlockedState) return;
  C_human::Update(dt_ms);
  perception.hostility_gain.Step(dt);
  perception.fear_gain.Step(dt);
  perception.interest_gain.Step(dt);
  TickState(dt);
}

void C_enemy::UpdateHeadPose() {
  if (body_pose.neck) {
    state.view_direction = EnemyUnitAxis(body_pose.neck->GetWorldDir());
    state.eye_position = body_pose.neck->GetWorldPos();
  } else {
    state.view_direction = S_vector(0.0f, 0.0f, 1.0f);
    state.eye_position = frame ? frame->GetWorldPos() : pos;
  }
}

void C_enemy::RunScriptAndActions(uint32_t dt, bool voice) {
  (void)voice;  // the voice requests tick with the actions
  if (!(state.behaviour_flags & kEnemyHandlerRunning)) {
    RunActions(static_cast<int32_t>(dt));
    return;
  }
  Run(dt);
  if (state.behaviour_flags & kEnemyHandler800) RunActions(static_cast<int32_t>(dt));
}

void C_enemy::TickState(uint32_t dt) {
  switch (state.main_state) {
    case 0:
      switch (state.sub_state) {
        case 0:
          // The script leads.
          Perceive();
          Run(dt);
          break;
        case 1:
          // The actions lead; the script waits.
          Perceive();
          RunScriptAndActions(dt, true);
          break;
        case 2:
          // Only the program runs: the enemy neither sees nor hears.
          Run(dt);
          break;
        default: break;
      }
      return;
    case 2:
    case 3:
    case 4:
      Perceive();
      RunScriptAndActions(dt, state.main_state != 4);
      return;
    case 6: TickHunt(dt); return;
    default: return;  // states 1, 5 and 7 to 665 only choose their reaction
  }
}

void C_enemy::GiveUpHunt() {
  actions.Clear(false);
  state.sub_state = 0;
  state.state_flags |= kEnemyStateFinished;
}

void C_enemy::TickHunt(uint32_t dt) {
  const bool on_foot = car.vehicle == nullptr;
  // No hunt runs until the hunts are built: a branch that needs one gives up.
  switch (state.sub_state) {
    case 0:
      if (on_foot) Stop();
      return;
    case 1: RunActions(static_cast<int32_t>(dt)); return;
    case 2:
    case 3:
      Perceive();
      RunActions(static_cast<int32_t>(dt));
      GiveUpHunt();
      return;
    case 4:
      Perceive();
      SetCrouch(false);
      if (IsReady()) GiveUpHunt();
      return;
    case 5:
      Perceive();
      if (!IsReady()) return;
      if (on_foot)
        GiveUpHunt();
      else
        RunActions(static_cast<int32_t>(dt));
      return;
    case 6: Perceive(); return;
    case 7:
      Perceive();
      RunActions(static_cast<int32_t>(dt));
      if (actions.main.empty()) OnEvent(this, 17);
      return;
    case 8:
    case 9:
      Perceive();
      if (!IsReady()) return;
      SetCrouch(false);
      actions.Clear(false);
      OnEvent(this, 12);
      return;
    default:
      Perceive();
      RunScriptAndActions(dt, true);
      if (actions.main.empty()) OnEvent(this, 17);
      return;
  }
}

void C_enemy::RunActions(int32_t) {
  uint32_t& flags = body_pose.driver_flags;
  if (flags & kDriverSawUnready) flags &= ~(kDriverRunUnready | kDriverSawUnready);
  if (!(flags & kDriverRunUnready) && !IsReady()) return;
  if (flags & kDriverRunUnready) flags |= kDriverSawUnready;
  if (actions.main.empty()) {
    if (IsReady()) Stop();
    state.state_priority = 0.0f;
    return;
  }
  // The current action runs through the action executor once it is built;
  // until then it stands, and the human with it.
  flags = (flags & ~kDriverCleared) | kDriverStopAfter;
  const bool in_car = car.vehicle && car.vehicle->type == kActorCar;
  if ((flags & kDriverStopAfter) && IsReady() && !in_car) Stop();
}

void C_enemy::UpdateLate(int32_t dt_ms) {
  C_mission* mission = TickMission();
  const uint32_t now = mission ? mission->GetTime() : 0;
  // Crew membership lapses unless the enemy fights.
  if (state.crew_refresh_ms < now && state.crew_key) {
    if (mission) mission->car_crews.ForgetActor(this);
    if (state.main_state != 3) state.crew_key = nullptr;
  }
  C_human::UpdateLate(dt_ms);
  // An enemy without a frame, or hidden while not frozen, is forgotten by the others.
  const bool gone = !frame || (state.main_state < kEnemyBlockedState && !frame->IsOn());
  if (!gone || !g_game) return;
  for (C_actor* a : g_game->GetActors())
    if (C_enemy* other = AsEnemy(a); other && other != this) other->ForgetActor(this);
  if (!frame && mission) {
    mission->ai_groups.ForgetActor(this);
    mission->car_trips.RemoveActor(this, 0);
    mission->car_crews.ForgetActor(this);
  }
}
