// The world's part of an actor's look-ahead sweep: the mission's actors near
// it, the crowd and the police road blocks.
#include <vector>

#include "game/city/crowd.h"
#include "game/city/police_manager.h"
#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "game/navigation/road_graph.h"
#include "game/rail/rail_car_index.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/obstacle_index.h"
#include "game/world/people_index.h"

namespace {

// Road blocks keep sweeps this much further away.
constexpr float kGameObstacleRoadBlockRadius = 40.0f;

// One actor's own test; a hit at a fraction up to 1 and nearer than the best counts.
bool GameObstacleAsk(C_actor* actor, C_actor* mover, const S_vector& s, const S_vector& m, float r,
                     float* best, C_actor** hit) {
  float f = 0.0f;
  C_actor* object = nullptr;
  if (!actor->TestObstacle(mover, s.x, s.y, s.z, m.x, m.y, m.z, r, &f, &object)) return false;
  if (f > 1.0f || f >= *best) return false;
  *best = f;
  *hit = object;
  return true;
}

}  // namespace

void C_game::NoteActorMoved(C_actor* actor) {
  if (C_mission* mission = GetMission()) {
    mission->obstacle_index->ActorMoved(actor);
    mission->people_index->ActorMoved(actor);
    mission->rail_cars->CarMoved(actor);
  }
}

C_actor* C_game::ObstacleStandIn() {
  C_mission* mission = GetMission();
  return mission ? static_cast<C_actor*>(mission->crowd) : nullptr;
}

bool C_game::SweepObstacles(C_actor* mover, const S_vector& s, const S_vector& m, float r,
                            float* best, C_actor** hit) {
  C_mission* mission = GetMission();
  if (!mission) return false;
  bool any = false;
  // The ticked actors and the idle cars near the sweep, in the order of the
  // walk over those lists.
  for (C_actor* actor : mission->obstacle_index->Candidates(*mission, mover, s, m, r))
    if (GameObstacleAsk(actor, mover, s, m, r, best, hit)) any = true;
  C_actor* crowd = ObstacleStandIn();
  if (crowd) {
    C_actor* ignored = nullptr;
    if (GameObstacleAsk(crowd, mover, s, m, r, best, &ignored)) {
      *hit = crowd;
      any = true;
    }
  }
  C_police_manager* police = mission->GetPoliceManager();
  const C_road_graph* roads = GetRoadGraph();
  if (police->IsActive() && roads) {
    for (size_t i = mission->road_blocks.size(); i-- > 0;) {
      const S_roadblock_point& entry = mission->road_blocks[i];
      if (!entry.in_use || entry.road_point >= roads->points.size()) continue;
      const S_road_point& p = roads->points[entry.road_point];
      const float f =
          SweepSphereFraction(s, m, r + kGameObstacleRoadBlockRadius, S_vector{p.x, p.y, p.z});
      if (f >= 0.0f && f < *best) {
        *best = f;
        *hit = crowd;
        any = true;
      }
    }
  }
  return any;
}
