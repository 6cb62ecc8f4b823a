// The enemy's avoid list, and whether any enemy is fighting an actor.
#include "game/ai/enemy.h"
#include "game/world/game.h"
#include "game/world/mission.h"

// Keeps an enemy's avoid list free of repeats, and tells whether an actor is the target of an
// enemy's fight, hunt or fire action. Two whole-node records are equal when node_a matches,
// whatever node_b holds; a link record must match in both nodes and the link.
void C_enemy::AddAvoidEntry(const S_blocked_link& record) {
  for (const S_blocked_link& r : obstacles.avoid) {
    if (record.link == kBlockedWholeNode) {
      if (r.link == kBlockedWholeNode && r.node_a == record.node_a) return;
    } else if (r.node_a == record.node_a && r.node_b == record.node_b && r.link == record.link) {
      return;
    }
  }
  obstacles.avoid.push_back(record);
}

bool IsTargetOfAnyEnemy(const C_actor* actor) {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission || !actor) return false;
  for (C_actor* a : mission->active_actors) {
    const C_enemy* enemy = AsEnemy(a);
    if (!enemy) continue;
    const C_action_queue& q = enemy->actions;
    // The action types keep their target in different parameter structs, so the member pointer
    // picks the field; a missing action or missing parameters count as no match.
    const auto aims_at = [&q, actor]<class T>(int32_t type, C_actor* T::*field) {
      const S_ai_action* a = q.FindMainByType(type);
      const T* p = a ? a->Params<T>() : nullptr;
      return p && p->*field == actor;
    };
    if (aims_at(kActionCloseFight, &S_close_fight_params::target) ||
        aims_at(kActionRangeFight, &S_range_fight_params::target) ||
        aims_at(kActionCoverFight, &S_cover_fight_params::target) ||
        aims_at(kActionHuntDown, &S_hunt_down_params::target) ||
        aims_at(kActionFire, &S_fire_params::actor))
      return true;
  }
  return false;
}
