// Least form until forgetting actors is built: the mission's own pointers and
// lists let go of the actor.
#include <algorithm>

#include "game/world/mission.h"

namespace {
void Drop(std::vector<C_actor*>& list, C_actor* actor) {
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] != actor) continue;
    list[i] = list.back();
    list.pop_back();
    return;
  }
}
}  // namespace

void C_mission::ForgetActor(C_actor* actor, int32_t) {
  if (!actor) return;
  if (player == actor) player = nullptr;
  if (view_actor == actor) view_actor = nullptr;
  if (taxi_passenger == actor) taxi_passenger = nullptr;
  Drop(animated_humans, actor);
}
