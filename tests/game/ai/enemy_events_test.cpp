// The enemy's reactions to AI events: the hit that alarms its group and makes
// it call out, the step-away when it blocks or stands in the way, the hunt
// events, and the events that only mark its state.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"

namespace {

class EnemyEventsTest : public fixtures::EnemyTest {
protected:
  // The group of the active voice channel, -1 when none is active.
  static int32_t Calling(const C_enemy& e) {
    for (const S_voice_channel& c : e.voice.channels)
      if (c.flags & kVoiceActive) return c.group;
    return -1;
  }
};

TEST_F(EnemyEventsTest, AHitAlarmsTheGroupAndTheEnemyCallsOut) {
  struct Case {
    const char* what;
    int32_t group_id;
    bool group_exists;
    int32_t kind;
    uint32_t state;
    int32_t alarms, calls;
  } cases[] = {
      {"no group: memory only", 0, false, 1, kEnemyScript, 0, -1},
      {"a lost group: kind 1 still calls", 9, false, 1, kEnemyScript, 0, 11},
      {"a lost group: kind 3 is silent", 9, false, 3, kEnemyScript, 0, -1},
      {"kind 1", 9, true, 1, kEnemyScript, 1, 11},
      {"kind 4", 9, true, 4, kEnemyFight, 1, 5},
      {"kind 4 in panic", 9, true, 4, kEnemyPanic, 1, -1},
      {"kind 0", 9, true, 0, kEnemyScript, 1, -1},
  };
  C_actor attacker;
  for (const Case& c : cases) {
    mission->ai_groups.groups.clear();
    C_enemy* e = Enemy();
    if (c.group_exists) {
      mission->ai_groups.groups.push_back({.id = c.group_id});
      mission->ai_groups.groups.back().AddMember(e, 0);
    }
    e->state.group_id = c.group_id;
    e->state.kind = c.kind;
    e->state.main_state = c.state;
    e->OnEvent(&attacker, kAiEventHit, 30.0f);
    const S_ai_memory_entry* heard = e->perception.memory.Find(&attacker);
    ASSERT_TRUE(heard) << c.what << ": the memory hears every hit";
    EXPECT_EQ(heard->damage_taken, 30.0f) << c.what;
    if (c.group_exists) {
      const S_ai_group& g = mission->ai_groups.groups.back();
      ASSERT_EQ(static_cast<int32_t>(g.pending.size()), c.alarms) << c.what;
      EXPECT_EQ(g.pending[0].source, &attacker) << c.what;
      EXPECT_EQ(g.pending[0].value, 50.0f) << c.what;
    }
    EXPECT_EQ(Calling(*e), c.calls) << c.what;
  }
}

// Blocked twice: one step-away, owned by the base action; a step-away in any
// list blocks the next. In the way: only a follower steps away.
TEST_F(EnemyEventsTest, BlockingOrStandingInTheWayPushesOneStepAway) {
  C_actor other;
  C_enemy* e = Enemy();
  e->OnEvent(&other, kAiEventBlocked);
  EXPECT_TRUE(e->actions.Empty()) << "no base action to own it";
  C_action_queue& q = e->actions;
  q.PushMain(q.NewMoveAction(S_vector(0, 0, 5), 0, 0x13, 0, 0, nullptr, 0));
  const uint32_t move = q.Top()->id;
  q.PushInterrupt(q.NewWaitAction(0, 0, 0));
  e->OnEvent(&other, kAiEventBlocked);
  e->OnEvent(&other, kAiEventBlocked);
  ASSERT_EQ(q.side.size(), 1u);
  EXPECT_EQ(q.side[0]->type, kActionStepAway);
  EXPECT_EQ(q.side[0]->owner, move);
  EXPECT_EQ(q.side[0]->Params<S_step_away_params>()->actor, &other);

  q.Clear(false);
  q.PushMain(q.NewMoveAction(S_vector(0, 0, 5), 0, 0x13, 0, 0, nullptr, 0));
  e->OnEvent(&other, kAiEventInTheWay);
  EXPECT_TRUE(q.side.empty()) << "a walker does not step away";
  q.Clear(false);
  q.PushMain(q.NewFollowAction(&other, 2.0f, 0x13, 0, nullptr, 0));
  q.PushLook(q.NewStepAwayAction(&other, q.Top()->id));
  e->OnEvent(&other, kAiEventInTheWay);
  EXPECT_TRUE(q.side.empty()) << "the one in the look list blocks it";
  q.look.clear();
  e->OnEvent(&other, kAiEventInTheWay);
  EXPECT_EQ(q.side.size(), 1u);
}

// A hunt record of the state on the target, with one member.
S_hunt& AddHunt(C_hunt_manager& hunts, int32_t state, C_actor* target, C_car* car, C_actor* member) {
  auto h = std::make_unique<S_hunt>();
  h->state = state;
  h->target = target;
  h->car = car;
  h->members = {member};
  hunts.hunts.push_back(std::move(h));
  return *hunts.hunts.back();
}

// The hunt events in state 6, with and without a hunt (and its car).
TEST_F(EnemyEventsTest, HuntEventsGiveUpSwitchSubStatesAndPhoneForHelp) {
  C_actor target, someone;
  C_car car;
  struct Case {
    const char* what;
    int32_t code;
    bool hunt, hunt_car;
    int32_t sub_before;
    int32_t sub_after;
    bool queue_kept, finished;
  } cases[] = {
      {"target lost without a hunt: gives up", kAiEventTargetLost, false, false, 3, 0, false, true},
      {"target lost in a hunt", kAiEventTargetLost, true, false, 3, 0, false, true},
      {"nothing to do, hunt by car", kAiEventNothingToDo, true, true, 3, 8, true, false},
      {"nothing to do on foot: gives up", kAiEventNothingToDo, true, false, 3, 0, false, true},
      {"15", kAiEventHunt15, true, false, 3, 5, true, false},
      {"16", kAiEventHunt16, true, false, 3, 4, true, false},
      {"call for help on foot", kAiEventCallForHelp, true, false, 3, 9, false, false},
      {"call for help again", kAiEventCallForHelp, true, false, 9, 9, true, false},
      {"call for help by car", kAiEventCallForHelp, true, true, 3, 3, true, false},
      {"released", kAiEventReleased, false, false, 3, 3, true, true},
  };
  for (const Case& c : cases) {
    mission->hunts.hunts.clear();
    C_enemy* e = Enemy();
    if (c.hunt)
      AddHunt(mission->hunts, 0, &target, c.hunt_car ? &car : nullptr, e);
    e->state.main_state = kEnemyHunt;
    e->state.sub_state = c.sub_before;
    C_action_queue& q = e->actions;
    q.PushMain(q.NewWaitAction(0, 0, 0));
    const S_ai_action* wait = q.Top();
    S_ai_event_data data;
    if (c.code == kAiEventCallForHelp) data = int32_t{0};
    e->OnEvent(&someone, c.code, std::move(data));
    EXPECT_EQ(e->state.sub_state, c.sub_after) << c.what;
    EXPECT_EQ(q.Top() == wait, c.queue_kept) << c.what;
    EXPECT_EQ((e->state.state_flags & kEnemyStateFinished) != 0, c.finished) << c.what;
    if (c.code == kAiEventCallForHelp && !c.queue_kept) {
      ASSERT_EQ(q.main.size(), 1u) << c.what;
      EXPECT_EQ(q.Top()->type, kActionPhoneCall);
    }
  }
  // Outside state 6 the hunt events do nothing.
  C_enemy* calm = Enemy();
  calm->state.sub_state = 3;
  for (int32_t code : {kAiEventTargetLost, kAiEventHunt15, kAiEventNothingToDo})
    calm->OnEvent(nullptr, code);
  EXPECT_EQ(calm->state.sub_state, 3);
  EXPECT_EQ(calm->state.state_flags, 0u);
}

TEST_F(EnemyEventsTest, MarksOfPullingOutSightingsAndLinesOfFire) {
  C_actor target, jacker, hunter;
  C_enemy* e = Enemy();
  e->state.main_state = kEnemyHunt;
  // Pulled out: an ended hunt on someone else takes the finished mark back;
  // any other hunt learns of it.
  S_hunt& hunt = AddHunt(mission->hunts, kHuntEnded, &target, nullptr, e);
  e->state.state_flags = kEnemyStateFinished;
  e->OnEvent(&jacker, kAiEventPulledOut);
  EXPECT_EQ(e->state.state_flags, 0u);
  hunt.state = 1;
  e->OnEvent(&jacker, kAiEventPulledOut);
  EXPECT_EQ(hunt.flags, kHuntPulledOut);

  // Another hunter saw the target: the hunt-down checks again a second later.
  C_action_queue& q = e->actions;
  q.PushMain(q.NewHuntDownAction(&target, 0, 5.0f, 0, 0));
  auto* hunt_down = q.Top()->Params<S_hunt_down_params>();
  hunt_down->next_check = 0;
  e->OnEvent(&hunter, kAiEventSeenByOther, &jacker);
  EXPECT_EQ(hunt_down->next_check, 0u) << "another actor was seen";
  e->OnEvent(e, kAiEventSeenByOther, &target);
  EXPECT_EQ(hunt_down->next_check, 0u) << "its own sighting";
  e->OnEvent(&hunter, kAiEventSeenByOther, &target);
  EXPECT_EQ(hunt_down->next_check, 11000u);

  e->OnEvent(&hunter, kAiEventInFireLine);
  EXPECT_TRUE(e->state.state_flags & kEnemyStateInFireLine);
  // Codes from 28 on reach the memory only.
  const uint32_t flags = e->state.state_flags;
  C_actor stranger;
  e->OnEvent(&stranger, 28 + kAiEventInFireLine);
  EXPECT_EQ(e->state.state_flags, flags);
  EXPECT_TRUE(e->perception.memory.Find(&stranger));
}

}  // namespace
