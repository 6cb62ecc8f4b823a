// The enemy as a path follower: the steering step reads the person's
// movement ratio and contact element and queues its get-free action.
#include <gtest/gtest.h>

#include <memory>

#include "game/ai/enemy.h"
#include "game/ai/enemy_path_follower.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

class EnemyPathFollowerTest : public fixtures::CollisionTest {};

TEST_F(EnemyPathFollowerTest, StuckAgainstAWallQueuesTheGetFreeAction) {
  fixtures::TreeKlzBuilder b;
  b.WallFacingMinusZ(-5, 5, 1, 0, 3);
  Load(b.Bytes(2, 8));
  C_walk_graph* graph = g_game->GetWalkGraph();
  graph->AddNode(0, 0, -10, 1);
  graph->AddNode(0, 0, 0, 1);
  graph->ToggleLink(0, 1);
  C_path_planner planner;
  planner.route = {0, 1};
  std::unique_ptr<C_ai_path> path(planner.BuildPath());
  ASSERT_TRUE(path);
  path->RefreshPoint({0, 0.5f, -5});

  C_enemy enemy;
  enemy.SetPos({0, 0.5f, 0.5f});  // facing +z, the wall half a metre ahead
  if (Y3D_frame* f = enemy.GetFrame()) SetFramePos(f, {0, 0.5f, 0.5f});
  enemy.move.move_ratio = 0.0f;
  S_coll_element ground;
  enemy.move.contact_element = &ground;
  C_enemy_path_follower follower(enemy);
  for (int frame = 0; frame < 6; ++frame) path->Steer(&follower);
  // 3 a frame: past 15 on the sixth; the sphere ahead found the wall.
  EXPECT_EQ(path->stuck_counter, 18u);
  EXPECT_NE(enemy.move.contact_element, &ground);
  EXPECT_NE(enemy.move.contact_element, nullptr);
  EXPECT_EQ(path->nudged, 1);
  ASSERT_EQ(enemy.actions.actions.size(), 1u);
  EXPECT_EQ(enemy.actions.actions[0].type, kActionGetFree);
}

}  // namespace
