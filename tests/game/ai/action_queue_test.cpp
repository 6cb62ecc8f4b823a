// The action queue: ids, interrupting and popping with the side and look
// actions that run beside a main action, finding, forgetting an actor, and
// the factories' parameter rules.
#include "game/ai/action_queue.h"

#include <gtest/gtest.h>

#include "game/navigation/ai_path.h"
#include "game/world/mission.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "tests/support/vector_expect.h"
#include "tests/support/world_fixture.h"

namespace {

class ActionQueueTest : public fixtures::WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    mission->time_ms = 5000;
  }
  S_ai_action_ptr Move(uint32_t owner = 0) {
    return q.NewMoveAction(S_vector(1, 0, 2), 0, 0x13, 0, 0.5f, nullptr, owner);
  }

  C_action_queue q;
};

TEST_F(ActionQueueTest, IdsStartAtOneAndStartAgainOnlyAfterAFullClear) {
  EXPECT_EQ(Move()->id, 1u);
  EXPECT_EQ(Move()->id, 2u) << "a record not queued still used its id";
  q.PushMain(Move());
  q.Clear(false);
  EXPECT_EQ(Move()->id, 4u);
  q.Clear(true);
  EXPECT_EQ(Move()->id, 1u);

  // Loaded actions keep their ids: the counter moves past them, so a new
  // main action never shares an id (and side actions) with a loaded one.
  C_action_queue loaded;
  for (uint32_t id : {7u, 3u}) {
    auto a = std::make_unique<S_ai_action>();
    a->id = id;
    loaded.side.push_back(std::move(a));
  }
  loaded.RaiseIdPast();
  EXPECT_EQ(loaded.NextId(), 8u);
}

// A move with a side action and a look action is interrupted by a step-away:
// the move's side and look actions run under the step-away; popping it
// leaves them and restarts the move; popping the move frees them.
TEST_F(ActionQueueTest, AnInterruptKeepsTheSideActionsAndThePopRestartsTheInterrupted) {
  q.PushMain(Move());
  S_ai_action* move = q.Top();
  move->start_time = 4000;
  q.PushSide(q.NewFireAction(nullptr, -1.0f, 0, move->id));
  q.PushLook(q.NewFaceAction(nullptr, move->id));
  q.PushInterrupt(q.NewStepAwayAction(nullptr, 0));
  S_ai_action* step = q.Top();
  EXPECT_EQ(step->link, move->id);
  EXPECT_EQ(q.CurrentBase(), move);
  EXPECT_TRUE(q.side.back()->AttachedTo(step->id));
  EXPECT_TRUE(q.HasLookFor(*step));

  q.PopMain();
  EXPECT_EQ(q.Top(), move);
  EXPECT_EQ(move->start_time, 0u) << "the move starts again";
  EXPECT_EQ(q.side.size(), 1u);
  EXPECT_EQ(q.look.size(), 1u);
  q.PopMain();
  EXPECT_TRUE(q.Empty());
  q.PopMain();  // nothing left: nothing happens
}

// Popping frees only the side actions the top owns that stand together at
// the end of their list.
TEST_F(ActionQueueTest, APopFreesOnlyTheOwnedSideActionsAtTheEnd) {
  q.PushMain(Move());
  const uint32_t lower = q.Top()->id;
  q.PushMain(Move());
  const uint32_t top = q.Top()->id;
  for (uint32_t owner : {top, lower, top, top}) q.PushSide(q.NewFireAction(nullptr, -1, 0, owner));
  q.PopMain();
  ASSERT_EQ(q.side.size(), 2u);
  EXPECT_EQ(q.side[0]->owner, top);
  EXPECT_EQ(q.side[1]->owner, lower);
}

TEST_F(ActionQueueTest, FindingLooksInTheMainListThenTheSideAndLookLists) {
  S_ai_action* found = nullptr;
  EXPECT_FALSE(q.FindByType(kActionStepAway, &found, false));
  EXPECT_EQ(q.Top(), nullptr);
  EXPECT_EQ(q.CurrentBase(), nullptr);
  q.PushMain(Move());
  q.PushSide(q.NewStepAwayAction(nullptr, q.Top()->id));
  EXPECT_TRUE(q.FindByType(kActionStepAway, nullptr, false));
  EXPECT_FALSE(q.FindByType(kActionStepAway, &found, true));
  EXPECT_EQ(q.FindMainByType(kActionMove), q.Top());
  q.SetSideFlags(q.Top()->id, 4);
  EXPECT_EQ(q.side.back()->flags, 4u);
}

// An actor that goes: the actions' blocks and paths let go of it; a path
// with a detour corner round it plans again.
TEST_F(ActionQueueTest, ForgettingAnActorClearsTheBlocksAndReplansPathsRoundIt) {
  C_actor gone;
  auto path = S_ai_path_ptr(new C_ai_path);
  path->corners.push_back({0, 0, 0, 1, &gone, nullptr});
  path->current_corner = 0;
  path->state = kPathToCorner;
  q.PushMain(q.NewFollowAction(&gone, 2.0f, 0x13, 0, std::move(path), 0));
  q.PushSide(q.NewFireAction(&gone, -1, 0, q.Top()->id));
  q.ForgetActor(&gone);
  const auto* follow = q.Top()->Params<S_follow_params>();
  EXPECT_EQ(follow->actor, nullptr);
  EXPECT_TRUE(follow->path->corners.empty());
  EXPECT_EQ(follow->path->current_corner, -1);
  EXPECT_EQ(follow->path->state, kPathBlocked);
  EXPECT_EQ(q.side.back()->Params<S_fire_params>()->actor, nullptr);
}

TEST_F(ActionQueueTest, FactoriesKeepTheirParameterRules) {
  struct RunAway {
    float given, stored;
  } runs[] = {{0.5f, 20.0f}, {1.0f, 20.0f}, {1.5f, 1.5f}};
  for (const RunAway& r : runs) {
    S_ai_action_ptr a = q.NewRunAwayAction(nullptr, r.given, 0, 3000, 3, nullptr, 0);
    EXPECT_EQ(a->Params<S_run_away_params>()->distance, r.stored) << r.given;
  }
  struct Fire {
    float value;
    uint32_t flags, stored;
  } fires[] = {{-1.0f, 8, 8}, {0.0f, 8, 9}, {2.0f, 0, 1}};
  for (const Fire& f : fires) {
    S_ai_action_ptr a = q.NewFireAction(nullptr, f.value, f.flags, 0);
    EXPECT_EQ(a->Params<S_fire_params>()->flags, f.stored) << f.value;
    EXPECT_EQ(a->start_time, 0u);
  }
  // Owner and link both take the last argument; start times by type.
  S_ai_action_ptr delay = q.NewDelayAction(700, 1, 9);
  EXPECT_EQ(delay->owner, 9u);
  EXPECT_EQ(delay->link, 9u);
  EXPECT_EQ(delay->start_time, 5700u);
  EXPECT_EQ(Move()->start_time, 0u) << "planned when it starts";
  EXPECT_EQ(
      q.NewMoveAction(S_vector(0, 0, 0), 0, 0, 0, 0, S_ai_path_ptr(new C_ai_path), 0)->start_time,
      5000u);
  EXPECT_EQ(q.NewBoardAction(nullptr, 0, 0, 3.0f, nullptr, 0)->Params<S_board_params>()->dist2,
            9.0f);
  // Looking over the shoulder: half of (side - v), and -v.
  for (bool side : {false, true}) {
    S_ai_action_ptr a = q.NewShoulderLookAction(S_vector(0, 0, 1), 900, side, 0);
    const auto* p = a->Params<S_shoulder_look_params>();
    fixtures::ExpectVectorNear(p->look, S_vector(side ? 0.5f : -0.5f, 0, -0.5f));
    fixtures::ExpectVectorNear(p->reversed, S_vector(0, 0, -1));
  }
}

// The phone call's stand points come from the mission's telephone: in front
// of a kind-0 one, beside a kind-1 one.
TEST_F(ActionQueueTest, APhoneCallStandsInFrontOfOrBesideTheTelephone) {
  Y3D_frame* phone = AddFrame(Y3DFRAME_MODEL, "phone");
  SetFramePos(phone, S_vector(10, 0, 0));
  phone->Update();
  struct Case {
    uint8_t kind;
    S_vector stand, second;
  } cases[] = {{0, S_vector(10, 0, -1.3f), S_vector(10, 0, -0.7f)},
               {1, S_vector(8.7f, 0.65f, 0), S_vector(9.7f, 0.15f, 0)}};
  for (const Case& c : cases) {
    mission->alarms = {{phone, nullptr, c.kind}};
    S_ai_action_ptr a = q.NewPhoneCallAction(0, 20000, 3, 0);
    const auto* p = a->Params<S_phone_call_params>();
    fixtures::ExpectVectorNear(p->stand, c.stand);
    fixtures::ExpectVectorNear(p->second, c.second);
    EXPECT_EQ(p->end_time, 25000u);
  }
  mission->alarms.clear();
  S_ai_action_ptr none = q.NewPhoneCallAction(4, 20000, 3, 0);  // no such telephone
  EXPECT_EQ(none->Params<S_phone_call_params>()->telephone, 4);
}

}  // namespace
