// Least form until the hunts are built: no hunt runs.
#include "game/ai/hunt_manager.h"

#include <algorithm>

#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"

void C_hunt_manager::GameInit() { counter = 0; }
void C_hunt_manager::GameDone() {
  counter = 0;
  hunt_list.clear();
}
void C_hunt_manager::Tick(int32_t) {}
void C_hunt_manager::RemoveHuntCars() {}
bool C_hunt_manager::WasSeenRecently(const C_actor*) const { return false; }
bool C_hunt_manager::IsInHunt(const C_actor*) const { return false; }

void C_hunt_manager::UpdateTargetSighting(C_actor*, C_actor*, int32_t) { ++sightings_updated; }

S_hunt* C_hunt_manager::FindHuntOfMember(const C_actor* actor) {
  for (size_t i = hunt_list.size(); i-- > 0;)
    for (const C_actor* m : hunt_list[i].members)
      if (m == actor) return &hunt_list[i];
  return nullptr;
}

void C_hunt_manager::ReopenHunt(S_hunt& hunt) { hunt.state = 1; }
void C_hunt_manager::SetChaseCarMaxLevel(bool) { ++max_level_calls; }

S_hunt* C_hunt_manager::FindHunt(uint32_t id) {
  if (id == 0) return nullptr;
  for (S_hunt& h : hunt_list)
    if (h.id == id) return &h;
  return nullptr;
}

bool C_hunt_manager::HasTargetFlag(const C_actor* actor) const {
  for (const S_hunt& h : hunt_list)
    if (h.target == actor && (h.flags & 1u)) return true;
  return false;
}

void C_hunt_manager::ReportTargetHit(C_actor* suspect) {
  ++target_hits;
  last_escalated = suspect;
}
void C_hunt_manager::ReportTargetRammed(C_actor* suspect) {
  ++target_rams;
  last_escalated = suspect;
}
void C_hunt_manager::ReportWarning(C_actor*, C_actor*) { ++warnings; }
void C_hunt_manager::AssignOfficer(C_actor*, C_actor* officer) { assigned_officer = officer; }

void C_hunt_manager::SuspendOthers(C_actor* officer, C_actor*) {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  if (!m) return;
  for (C_actor* a : m->registered_actors) {
    C_enemy* e = AsEnemy(a);
    if (!e || a == officer || e->state.kind == 2) continue;
    if (std::find(suspended.begin(), suspended.end(), a) != suspended.end()) continue;
    e->state.main_state += kEnemyExtraState;
    suspended.push_back(a);
  }
}

void C_hunt_manager::ResumeOthers(C_actor*, C_actor*) {
  for (C_actor* a : suspended)
    if (C_enemy* e = AsEnemy(a); e && e->state.main_state >= kEnemyExtraState)
      e->state.main_state -= kEnemyExtraState;
  suspended.clear();
}

void C_hunt_manager::ForgetActor(const C_actor* actor) {
  std::erase(suspended, actor);
  if (last_escalated == actor) last_escalated = nullptr;
  if (assigned_officer == actor) assigned_officer = nullptr;
  for (S_hunt& h : hunt_list) {
    std::erase(h.members, actor);
    if (h.target == actor) h.target = nullptr;
    if (h.car == actor) h.car = nullptr;
    if (h.target_car == actor) h.target_car = nullptr;
  }
}
