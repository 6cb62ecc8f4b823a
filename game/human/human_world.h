// What the person's code reaches of the running game: the mission, its
// player, and the game's walk graph and options. Each answers none (or the
// defaults) while no game or mission exists, as in tests of a bare person.
#pragma once

#include <cstdint>

#include "game/world/game.h"
#include "game/world/mission.h"

inline C_mission* HumanMission() { return g_game ? g_game->GetMission() : nullptr; }
inline uint32_t HumanMissionTime() {
  const C_mission* m = HumanMission();
  return m ? m->GetTime() : 0;
}
inline bool IsMissionPlayer(const C_actor* actor) {
  const C_mission* m = HumanMission();
  return m && actor && m->GetPlayer() == actor;
}
inline C_collision_world* HumanCollisionWorld() {
  C_mission* m = HumanMission();
  return m ? &m->collision_world : nullptr;
}
