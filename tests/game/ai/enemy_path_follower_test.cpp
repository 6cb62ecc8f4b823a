// The enemy as a path follower: it walks the path with the person's own
// steps, and the steering step reads the person's movement ratio and contact
// element, climbs what it can and queues its get-free action otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/ai/enemy.h"
#include "game/ai/enemy_path_follower.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

class EnemyPathFollowerTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  // The path over walk-graph nodes at the points, linked in a row.
  static std::unique_ptr<C_ai_path> PathThrough(const std::vector<S_vector>& nodes) {
    C_walk_graph* graph = g_game->GetWalkGraph();
    C_path_planner planner;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      graph->AddNode(nodes[i].x, nodes[i].y, nodes[i].z, 1);
      if (i > 0) {
        graph->ToggleLink(i - 1, i);
        graph->UpdateLinkLengths(i - 1);
      }
      planner.route.push_back(i);
    }
    planner.start_position = nodes.front();
    planner.end_position = nodes.back();
    return std::unique_ptr<C_ai_path>(planner.BuildPath());
  }

};

// Walking the path: the steps are the person's (turning first when the way
// lies behind), and the person's movement step carries it to the last point.
TEST_F(EnemyPathFollowerTest, AnEnemyWalksItsPathToTheEnd) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0);
  Load(b.Bytes(2, 8));
  // Side by side, so the first does not stand in the second's way.
  struct Case {
    const char* what;
    float x;
    S_vector facing;
  } cases[] = {{"facing the way", -8.0f, S_vector(0, 0, 1)},
               {"facing away", 8.0f, S_vector(0, 0, -1)}};
  for (const Case& c : cases) {
    g_game->GetWalkGraph()->Clear();
    std::unique_ptr<C_ai_path> path =
        PathThrough({S_vector(c.x, 0, -6), S_vector(c.x, 0, 0), S_vector(c.x + 4, 0, 6)});
    ASSERT_TRUE(path) << c.what;
    C_enemy* e = Enemy(S_vector(c.x, 0, -8), c.facing);
    C_enemy_path_follower follower(*e);
    path->RefreshPoint(e->pos);
    ASSERT_EQ(path->state, kPathToPoint) << c.what;
    float nearest_z = e->pos.z;
    int frames = 0;
    for (; frames < 1000 && path->state != kPathIdle; ++frames) {
      path->Steer(&follower);
      path->FollowStep(20, &follower, false, false);
      e->UpdateLate(20);
      // Never back: the walk only closes in along the way.
      EXPECT_GE(e->pos.z, nearest_z - 0.05f) << c.what << " frame " << frames;
      nearest_z = std::max(nearest_z, e->pos.z);
    }
    EXPECT_EQ(path->state, kPathIdle) << c.what;
    EXPECT_NEAR(e->pos.x, c.x + 4.0f, 0.6f) << c.what;
    EXPECT_NEAR(e->pos.z, 6.0f, 0.6f) << c.what;
    EXPECT_NEAR(e->pos.y, 0.0f, 0.05f) << c.what;
    // About 15 m at a walk: several seconds, not a jump.
    EXPECT_GT(frames, 200) << c.what;
  }
}

// Stuck against what stands in the way: a box of 0.7 m is climbed (no
// get-free action), a wall is not.
TEST_F(EnemyPathFollowerTest, StuckAgainstALowBoxTheEnemyClimbs) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0);
  b.AddBox(S_vector(-1, 0, 1), S_vector(1, 0.7f, 3));
  b.WallFacingMinusZ(8, 12, 1, 0, 3);
  Load(b.Bytes(2, 8));
  struct Case {
    const char* what;
    float x;
    bool climbs;
  } cases[] = {{"0.7 m box", 0.0f, true}, {"wall", 10.0f, false}};
  for (const Case& c : cases) {
    g_game->GetWalkGraph()->Clear();
    std::unique_ptr<C_ai_path> path = PathThrough({S_vector(c.x, 0, -4), S_vector(c.x, 0, 6)});
    ASSERT_TRUE(path) << c.what;
    path->RefreshPoint(S_vector(c.x, 0, 0.5f));
    C_enemy* e = Enemy(S_vector(c.x, 0, 0.5f), S_vector(0, 0, 1));
    C_enemy_path_follower follower(*e);
    S_coll_element ground;
    follower.SetContactElement(&ground);
    e->move.move_ratio = 0.0f;
    for (int frame = 0; frame < 6; ++frame) path->Steer(&follower);
    EXPECT_EQ(e->actions.main.empty(), c.climbs) << c.what;
    EXPECT_EQ(e->anim.req_anim_state == 104, c.climbs) << c.what;
  }
}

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
  C_enemy_path_follower follower(enemy);
  follower.SetContactElement(&ground);
  for (int frame = 0; frame < 6; ++frame) path->Steer(&follower);
  // 3 a frame: past 15 on the sixth; the sphere ahead found the wall.
  EXPECT_EQ(path->stuck_counter, 18u);
  EXPECT_NE(enemy.move.contact_element, &ground);
  EXPECT_NE(enemy.move.contact_element, nullptr);
  EXPECT_EQ(path->nudged, 1);
  ASSERT_EQ(enemy.actions.main.size(), 1u);
  EXPECT_EQ(enemy.actions.Top()->type, kActionSidestep);
}

}  // namespace
