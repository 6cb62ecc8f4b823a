// The script's walk and turn: the enemy walks a planned path to the walk
// target and says it has arrived; without a way it waits 5.5 s before it
// plans again; a scripted turn ends facing the look target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

class EnemyScriptedMoveTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  void SetUp() override {
    EnemyPeopleTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-20, -20, 20, 20, 0);
    Load(b.Bytes(2, 8));
    mission->time_ms = 1000;
  }
  // Frames of 20 ms until the move ends (at most max frames); the count.
  int Run(C_enemy* e, int max) {
    int frames = 0;
    for (; frames < max && !(e->state.behaviour_flags & kEnemyMoveEnded); ++frames) {
      mission->time_ms += 20;
      e->UpdateScriptedMove(20);
      e->UpdateLate(20);
    }
    return frames;
  }
};

TEST_F(EnemyScriptedMoveTest, AScriptedWalkFollowsItsPathToTheTarget) {
  C_walk_graph* graph = g_game->GetWalkGraph();
  const S_vector nodes[] = {S_vector(0, 0, -6), S_vector(0, 0, 0), S_vector(4, 0, 6)};
  for (uint32_t i = 0; i < 3; ++i) {
    graph->AddNode(nodes[i].x, nodes[i].y, nodes[i].z, 1);
    if (i > 0) {
      graph->ToggleLink(i - 1, i);
      graph->UpdateLinkLengths(i - 1);
    }
  }
  C_enemy* e = Enemy(S_vector(0, 0, -8));
  // Mission start leaves the enemy with its move ended; the walk command
  // starts one.
  e->state.behaviour_flags &= ~kEnemyMoveEnded;
  e->state.move_mode = 1;
  e->state.walk_target = S_vector(4, 0, 6);
  EXPECT_LT(Run(e, 1500), 1500);
  EXPECT_EQ(e->state.move_mode, 0);
  EXPECT_NEAR(e->pos.x, 4.0f, 0.6f);
  EXPECT_NEAR(e->pos.z, 6.0f, 0.6f);
}

TEST_F(EnemyScriptedMoveTest, WithoutAWayTheWalkPlansAgainAfterFiveAndAHalfSeconds) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  e->state.move_mode = 1;
  e->state.walk_target = S_vector(5, 0, 5);
  e->UpdateScriptedMove(20);
  EXPECT_EQ(e->state.replan_time, 6500u);
  mission->time_ms = 6500;
  e->UpdateScriptedMove(20);
  EXPECT_EQ(e->state.replan_time, 6500u) << "not yet";
  mission->time_ms = 6501;
  e->UpdateScriptedMove(20);
  EXPECT_EQ(e->state.replan_time, 12001u);
  EXPECT_EQ(e->state.move_mode, 1) << "the walk still waits for a way";
}

TEST_F(EnemyScriptedMoveTest, AScriptedTurnEndsFacingTheLookTarget) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  e->state.move_mode = 0;
  e->state.look_target = S_vector(5, 0, 0);
  e->state.behaviour_flags = kEnemyTurnPending;
  EXPECT_LT(Run(e, 500), 500);
  EXPECT_FALSE(e->state.behaviour_flags & kEnemyTurnPending);
  EXPECT_NEAR(e->GetFrame()->GetWorldDir().x, 1.0f, 0.05f);
}

}  // namespace
