// Least form until the hunts are built: no hunt runs.
#include "game/ai/hunt_manager.h"

#include <algorithm>

void C_hunt_manager::GameInit() {
  counter = 0;
  fail_countdown = -1;
}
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

S_hunt* C_hunt_manager::CreateHunt(C_actor* target, int32_t, C_actor* const* members, int32_t count,
                                   uint32_t flags) {
  S_hunt hunt;
  hunt.target = target;
  hunt.flags = flags;
  for (int32_t i = 0; members && i < count; ++i) hunt.members.push_back(members[i]);
  hunt_list.push_back(std::move(hunt));
  return &hunt_list.back();
}
void C_hunt_manager::ReopenHunt(S_hunt& hunt) { hunt.state = 1; }
void C_hunt_manager::SetChaseCarMaxLevel(bool) { ++max_level_calls; }

void C_hunt_manager::ForgetActor(const C_actor* actor) {
  for (S_hunt& h : hunt_list) {
    std::erase(h.members, actor);
    if (h.target == actor) h.target = nullptr;
    if (h.car == actor) h.car = nullptr;
  }
}

// Least forms for the police until the hunts are built.
bool C_hunt_manager::IsTarget(const C_actor* actor) const {
  for (const S_hunt& h : hunt_list)
    if (actor && h.target == actor) return true;
  return false;
}
bool C_hunt_manager::KnowsTargetVehicle(const C_actor*) const { return false; }
void C_hunt_manager::LearnTargetVehicle(C_actor*) {}
void C_hunt_manager::RaiseHuntsToLevel2(C_actor*) {}
void C_hunt_manager::RaiseHuntsToLevel3(C_actor*) {}
