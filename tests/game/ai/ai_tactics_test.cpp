// The fight tactics: the unarmed close fight, the cycle of evaluations, the
// cover that is not worth it close by, the action each tactic queues, and the
// step aside out of another shooter's line.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/ai_tactics.h"
#include "game/ai/enemy.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"

namespace {

class TacticsTest : public fixtures::EnemyTest {
protected:
  const float inputs[4] = {1.0f, 0.2f, 0.5f, 0.5f};
};

TEST_F(TacticsTest, AnUnarmedEnemyAlwaysFightsClose) {
  C_enemy* e = Enemy();
  C_enemy* target = Enemy(S_vector(0, 0, 20));
  e->tactics.SetTarget(target);
  e->tactics.Boost(kTacticCover, 100.0f);
  e->tactics.Evaluate(inputs);
  EXPECT_EQ(e->tactics.current, kTacticClose);
  EXPECT_EQ(e->tactics.next_evaluation, 0u) << "nothing was scored";
  e->tactics.Apply();
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionCloseFight);
  EXPECT_EQ(e->actions.CurrentBase()->Params<S_close_fight_params>()->distance, 2.0f);
}

// After a new target (or a boost) all six are scored at once; then one per
// 500 ms, in the order 0 to 5.
TEST_F(TacticsTest, AllSixAreScoredAtOnceThenOneEveryHalfSecondInTurn) {
  C_enemy* e = Enemy();
  C_enemy* target = Enemy(S_vector(0, 0, 20));
  e->arms.armed = 1;
  e->tactics.SetTarget(target);
  e->tactics.Evaluate(inputs);
  EXPECT_EQ(e->tactics.cycle, 5);
  EXPECT_EQ(e->tactics.next_evaluation, mission->time_ms + 500);
  for (int32_t i = 0; i < kTacticCount; ++i)
    EXPECT_EQ(e->tactics.tactic[i].availability > 0.0f, i != 3 && i != 4 && i != kTacticCover)
        << i << " (no cover near)";
  EXPECT_EQ(e->tactics.current, kTacticRange) << "boosted by the new target";
  e->tactics.Evaluate(inputs);
  EXPECT_EQ(e->tactics.cycle, 5) << "not before 500 ms";
  for (int32_t i = 0; i < kTacticCount; ++i) {
    mission->time_ms += 501;
    e->tactics.Evaluate(inputs);
    EXPECT_EQ(e->tactics.cycle, i);
  }
  e->tactics.Boost(kTacticClose, 1.0f);
  e->tactics.Evaluate(inputs);
  EXPECT_EQ(e->tactics.next_evaluation, mission->time_ms + 500) << "a boost scores all again";
}

TEST_F(TacticsTest, CoverIsNotSoughtWithinFourMetres) {
  C_enemy* e = Enemy();
  C_enemy* target = Enemy(S_vector(0, 0, 3));
  e->arms.armed = 1;
  e->tactics.SetTarget(target);
  e->tactics.Evaluate(inputs);
  EXPECT_EQ(e->tactics.tactic[kTacticCover].availability, 0.0f);
  EXPECT_NE(e->tactics.current, kTacticCover);
}

// The chosen tactic's action replaces the queue once, with a dodge beside
// it; regrouping clears the queue, favours the range fight and makes the
// enemy more eager to fight for a while; the hits it takes teach the bias.
TEST_F(TacticsTest, TheTacticsActionIsQueuedOnceAndRegroupingClearsTheQueue) {
  C_enemy* e = Enemy();
  C_enemy* target = Enemy(S_vector(0, 0, 20));
  e->arms.armed = 1;
  e->tactics.Force(kTacticRange, target);
  e->tactics.Apply();
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionRangeFight);
  ASSERT_EQ(e->actions.side.size(), 1u);
  EXPECT_EQ(e->actions.side[0]->type, kActionDodgeCars);
  const uint32_t id = e->actions.CurrentBase()->id;
  e->tactics.Apply();
  EXPECT_EQ(e->actions.CurrentBase()->id, id);

  e->OnEvent(target, kAiEventHit, 10.0f);
  EXPECT_FLOAT_EQ(e->tactics.GetBias(kTacticRange), 0.05f) << "10 x -0.5 / 100, penalised";
  EXPECT_FLOAT_EQ(e->TacticBias(kTacticRange), 0.05f);

  e->tactics.current = kTacticRegroup;
  e->tactics.Apply();
  EXPECT_TRUE(e->actions.main.empty());
  EXPECT_EQ(e->tactics.GetBias(kTacticRange), 0.0f);
  EXPECT_EQ(e->tactics.tactic[kTacticRange].boost, 10.0f);
  EXPECT_EQ(e->tactics.tactic[kTacticCover].boost, -10.0f);
  EXPECT_EQ(e->perception.hostility_gain.value, 2.0f);
  e->perception.hostility_gain.Step(10000);
  EXPECT_NEAR(e->perception.hostility_gain.value, 1.0f, 1e-4f);
}

// A shooter 8 m away with a spread of 0: within 10 m its cones narrow to
// 0.86 (seen in the line) and 0.94 (step aside).
TEST_F(TacticsTest, AnEnemyInAnotherShootersLineStepsAsideWhenSquarelyInIt) {
  struct Case {
    float cosine;
    bool in_line, steps_aside;
  };
  const Case cases[] = {{0.80f, false, false}, {0.90f, true, false}, {0.97f, true, true}};
  for (const Case& c : cases) {
    const float side = std::sqrt(1.0f - c.cosine * c.cosine) * 8.0f;
    C_enemy* e = Enemy(S_vector(side, 0, 0));
    C_enemy* shooter = Enemy(S_vector(0, 0, -8.0f * c.cosine));
    C_enemy* their_target = Enemy(S_vector(0, 0, 30));
    shooter->arms.range = 50.0f;
    shooter->arms.spread = 0.0f;
    shooter->actions.PushMain(shooter->actions.NewFireAction(their_target, -1.0f, 0, 0));
    S_ai_memory_entry m;
    m.actor = shooter;
    m.episodes = 1;
    m.episode_start = 1;
    m.kind = kRelFriend;
    m.seen_shooting = mission->time_ms;
    e->perception.memory.entries.push_back(m);
    e->CheckLineOfFire(mission->time_ms);
    EXPECT_EQ((e->state.state_flags & kEnemyStateLeftFireLine) != 0, c.in_line) << c.cosine;
    const S_ai_action* a = e->actions.Top();
    EXPECT_EQ(a && a->type == kActionLeaveFireLine, c.steps_aside) << c.cosine;
  }
}

}  // namespace
