// Actor services of the mission: the stop signal and the lookup by id are
// whole; the body and corpse lists are least forms until they are built.
#include "game/framework/actor.h"
#include "game/world/mission.h"

void StopAllActors() {
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    if (i < g_actor_list.size()) g_actor_list[i]->Signal(0);
  }
}

C_actor* C_mission::FindActorById(int32_t id) const {
  for (size_t i = g_actor_list.size(); i-- > 0;)
    if (g_actor_list[i]->id == id) return g_actor_list[i];
  return nullptr;
}

void C_mission::UpdateAnimatedHumans(int32_t) {}
void C_mission::ProcessPendingCorpses() { pending_corpses.clear(); }
