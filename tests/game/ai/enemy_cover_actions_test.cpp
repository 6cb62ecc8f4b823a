// The cover actions on a corner built by the test: one claimant at a time,
// the walk back to the cover point that is not cut short, a peek that stops
// on sight, and leaving the corner by one jump or strafe before the final
// report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/navigation/ai_clusters.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/navigation/collision_fixture.h"

namespace cover_actions_test {

class CoverActionsTest : public fixtures::EnemyPeopleTest<fixtures::CollisionTest> {
protected:
  void SetUp() override {
    EnemyPeopleTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-30, -30, 30, 30, 0);
    Load(b.Bytes(2, 8));
    mission->time_ms = 10000;
    // A corner at the origin: side 0 opens to -z, side 1 to +x.
    corner.kind = 2;
    corner.side_dir[0][0] = 0.0f, corner.side_dir[0][1] = -1.0f;
    corner.side_dir[1][0] = 1.0f, corner.side_dir[1][1] = 0.0f;
  }
  // A cover fight of the enemy at the corner against the target (+z).
  S_ai_action* Fight(C_enemy* e, C_actor* target) {
    S_ai_cover cover;
    cover.position = S_vector(0, 0, -0.5f);
    cover.direction = S_vector(0, 0, 1);
    cover.point = &corner;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewCoverFightAction(target, cover, 0));
    S_ai_memory_entry entry;
    entry.actor = target;
    entry.last_seen = mission->time_ms;
    e->perception.memory.entries.push_back(entry);
    return q.Top();
  }
  void Frame(C_enemy* e, uint32_t dt = 20) {
    mission->time_ms += dt;
    e->RunActions(static_cast<int32_t>(dt));
  }
  S_ai_sub_object corner;
};

// The second enemy at a claimed corner gives up at once, and again until
// 5 s after the first one's last run; then it takes the corner.
TEST_F(CoverActionsTest, ASecondEnemyAtAClaimedCornerGivesUpForFiveSeconds) {
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  C_enemy* first = Enemy(S_vector(0, 0, -0.5f));
  C_enemy* second = Enemy(S_vector(0.5f, 0, -0.5f));
  Fight(first, target);
  Frame(first);
  EXPECT_EQ(corner.claimant, first);
  struct Case {
    uint32_t after_ms;  // since the first one's last run
    bool gives_up;
  } cases[] = {{0, true}, {4980, true}, {5020, false}};
  const uint32_t last_run = mission->time_ms;
  for (const Case& c : cases) {
    mission->time_ms = last_run + c.after_ms;
    second->tactics = C_ai_tactics();
    second->actions.Clear(false);
    Fight(second, target);
    second->RunActions(20);
    EXPECT_EQ(second->actions.main.empty(), c.gives_up) << c.after_ms;
    if (c.gives_up) {
      EXPECT_FLOAT_EQ(second->tactics.tactic[kTacticCover].boost, -5.0f);
    } else {
      EXPECT_EQ(corner.claimant, second);
    }
  }
}

// Close to the cover point after a re-plan the enemy walks back to it and
// faces out; the time it is given lasts beyond the next frame.
TEST_F(CoverActionsTest, TheWalkBackToTheCoverPointIsNotCutShort) {
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  C_enemy* e = Enemy(S_vector(0.6f, 0, -0.5f), S_vector(0, 0, 1));
  S_ai_action* a = Fight(e, target);
  auto* f = a->Params<S_cover_fight_params>();
  f->word_4 = 8;  // re-plan
  Frame(e);
  EXPECT_EQ(f->word_4, 5u);
  EXPECT_GT(f->return_deadline, mission->time_ms + 20);
  for (int i = 0; i < 5; ++i) Frame(e);
  EXPECT_NE(f->word_4, 11u) << "no strafe out";
  EXPECT_NE(e->tactics.tactic[kTacticCover].boost, -10.0f);
  ASSERT_FALSE(e->actions.main.empty());
}

// A peek with bit 0 stops the moment the target is seen; the fight's own
// peeks (flags 0) run to their end.
TEST_F(CoverActionsTest, APeekWithBitZeroStopsOnSight) {
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  for (uint32_t flags : {1u, 0u}) {
    C_enemy* e = Enemy(S_vector(static_cast<float>(flags), 0, -0.5f));
    S_ai_seen_slot seen;
    seen.actor = target;
    seen.state = kSenseNew;
    seen.value = 2.0f;
    seen.first_time = seen.last_time = mission->time_ms;
    e->perception.senses.AddSeen(seen);
    ASSERT_TRUE(e->perception.senses.IsSeen(target));
    C_action_queue& q = e->actions;
    q.PushMain(q.NewCoverAimAction(target, flags, 0, 0, 0));  // type 25
    Frame(e);
    e->move.move_state = kMoveTimed;  // the peek plays
    e->move.timed_move_ms = 5000;
    e->executor.driver_flags |= kActionDriverForce;
    Frame(e);
    EXPECT_EQ(q.main.empty(), flags == 1u) << flags;
    if (flags == 1u) EXPECT_EQ(e->move.move_state, kMoveStanding);
  }
}

// Leaving by a jump (bit 2) or a strafe (bit 1): one move out, the flag word
// 0, then the final report (1, +5), (2, -5).
TEST_F(CoverActionsTest, LeavingTheCornerMovesOutOnceThenReports) {
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  struct Case {
    uint32_t flags;
    int32_t pushed;
    uint32_t word;
  } cases[] = {{4, kActionJump, 9}, {2 | 8, kActionStrafe, 139 | 256}};  // corner on the right
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(static_cast<float>(c.flags), 0, -0.5f));
    corner.claimant = nullptr;
    S_ai_action* a = Fight(e, target);
    auto* f = a->Params<S_cover_fight_params>();
    f->word_4 = 9;
    f->style = c.flags;
    const auto forced = [&]() {  // the turn out keeps the person busy
      e->executor.driver_flags = kActionDriverForce;
      Frame(e);
    };
    forced();
    forced();
    C_action_queue& q = e->actions;
    ASSERT_EQ(q.main.size(), 2u) << c.flags;
    EXPECT_EQ(q.Top()->type, c.pushed);
    const uint32_t word = c.pushed == kActionJump ? q.Top()->Params<S_jump_params>()->word
                                                  : q.Top()->Params<S_strafe_params>()->word;
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(f->style, 0u);
    q.PopMain();  // the move out is over
    forced();
    EXPECT_TRUE(q.main.empty());
    EXPECT_FLOAT_EQ(e->tactics.tactic[kTacticRange].boost, 5.0f);
    EXPECT_FLOAT_EQ(e->tactics.tactic[kTacticCover].boost, -5.0f);
  }
}

}  // namespace cover_actions_test
