// The enemy's state switches: SetState and the script's priority, the return
// to the script, the idle-script test, the hand-over of the lead, and the
// block while the mission hides its actors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ai/enemy.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "tests/game/ai/enemy_fixture.h"

namespace {

// Not idle; a handler for each of the two state events.
constexpr const char* kScript =
    "WAIT 100000\nEND\nEVENT 60002\nWAIT 1\nRETURN\nEVENT 60003\nWAIT 1\nRETURN\n";

// Adds nothing to the base fixture and only names the suite. The table tests build a new enemy for
// each row, so no state carries over from one row to the next.
class EnemyStatesTest : public fixtures::EnemyTest {};

TEST_F(EnemyStatesTest, LeavingTheScriptRaisesItsEventAndAlarmsTheGroupOnce) {
  C_enemy* e = Enemy(S_vector(0, 0, 0), kScript);
  C_actor target;
  // The enemy must belong to a group before SetState runs, or there would be no pending list for
  // the alarm to land in.
  mission->ai_groups.groups.push_back({.id = 4});
  mission->ai_groups.groups.back().AddMember(e, 0);
  e->state.fight_target = &target;
  e->actions.PushMain(e->actions.NewWaitAction(0, 0, 0));
  e->SetState(kEnemyFight, 2, 0x30, {40.0f, nullptr});
  // No frame runs between the call and this check, so SetState itself moves pc to the handler.
  EXPECT_EQ(e->pc, static_cast<uint32_t>(HandlerLine(*e, kEventEnemyToAI)));
  EXPECT_EQ(e->state.main_state, kEnemyFight);
  EXPECT_EQ(e->state.state_flags, 0x30u);
  EXPECT_EQ(e->state.state_priority, 1.0f);
  const S_ai_group& group = mission->ai_groups.groups.back();
  ASSERT_EQ(group.pending.size(), 1u);
  // The argument passed a null actor, so the alarm's source is the fight_target set above.
  EXPECT_EQ(group.pending[0].source, &target);
  EXPECT_EQ(group.pending[0].value, 1.0f);
  // Again in state 3: no second alarm, the flags stay; the rest is taken.
  e->state.state_priority = 0.0f;
  // The priority was zeroed just before, so the 1.0 checked below must come from this second call
  // and not be left over from the first.
  e->SetState(kEnemyFight, 5, 0x1, {0.0f, &target});
  EXPECT_EQ(group.pending.size(), 1u);
  EXPECT_EQ(e->state.state_flags, 0x30u);
  EXPECT_EQ(e->state.sub_state, 5);
  EXPECT_EQ(e->state.argument.actor, &target);
  EXPECT_EQ(e->state.state_priority, 1.0f);
}

// The script keeps its state from 0.75 upwards, the bound included. The NaN row pins how that is
// compared: a NaN fails both < and >=, so the switch must be allowed by "below 0.75" and not
// refused by "at least 0.75".
TEST_F(EnemyStatesTest, TheScriptsPriorityAndThePanicLockKeepTheState) {
  struct Case {
    const char* what;
    float script_priority;
    uint32_t from, behaviour;
    uint32_t to, expected;
  } cases[] = {
      {"script leads at 0.75", 0.75f, kEnemyScript, 0, kEnemyPanic, kEnemyScript},
      {"an unordered priority leads", std::numeric_limits<float>::quiet_NaN(), kEnemyScript, 0,
       kEnemyPanic, kEnemyScript},
      {"below 0.75 the state layer leads", 0.74f, kEnemyScript, 0, kEnemyPanic, kEnemyPanic},
      {"the panic lock holds", 0.5f, kEnemyPanic, kEnemyPanicLock, kEnemyFight, kEnemyPanic},
      {"the lock is for panic only", 0.5f, kEnemyHostile, kEnemyPanicLock, kEnemyFight,
       kEnemyFight},
  };
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), kScript);
    e->SetAIPriority(c.script_priority);
    // Written directly, not through SetState, so the call below is the only switch that the
    // priority and the lock can stop.
    e->state.main_state = c.from;
    e->state.behaviour_flags = c.behaviour;
    e->SetState(c.to, 0, 0);
    EXPECT_EQ(e->state.main_state, c.expected) << c.what;
  }
}

// The result and the clearing are separate: a kept script state returns true yet leaves the queue
// alone, while a refusal returns false and also leaves it alone.
TEST_F(EnemyStatesTest, ForcingTheScriptBackClearsTheStateAndTheQueue) {
  struct Case {
    const char* what;
    uint32_t state;
    int32_t kind;
    uint32_t enemy_flags;
    bool keep;
    const char* script;
    bool result, cleared;
  } cases[] = {
      {"kept in state 0: untouched", kEnemyScript, 0, 0, true, kScript, true, false},
      {"not kept in state 0", kEnemyScript, 0, 0, false, kScript, true, true},
      {"from a fight", kEnemyFight, 3, 0, true, kScript, true, true},
      {"a disabled kind-1 panic stays", kEnemyPanic, 1, 1, true, kScript, false, false},
      {"an enabled kind-1 panic goes", kEnemyPanic, 1, 0, true, kScript, true, true},
      {"an idle script refuses", kEnemyFight, 3, 0, true, "LABEL a\nWAIT 5\nGOTO a\n", false,
       false},
  };
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), c.script);
    e->state.main_state = c.state;
    e->state.kind = c.kind;
    e->state.enemy_flags = c.enemy_flags;
    e->state.state_priority = 1.0f;
    e->state.behaviour_flags = kEnemyFollowHolds;
    // Gives the queue something to lose; with an empty queue the untouched rows could not be told
    // from the cleared ones.
    e->actions.PushMain(e->actions.NewWaitAction(0, 0, 0));
    EXPECT_EQ(e->ForceScript(c.keep), c.result) << c.what;
    EXPECT_EQ(e->actions.Empty(), c.cleared) << c.what;
    // The untouched rows never enter the return handler, and the idle script has none, so the
    // checks below hold only after a clearing.
    if (!c.cleared) continue;
    EXPECT_EQ(e->state.main_state, kEnemyScript) << c.what;
    EXPECT_EQ(e->state.state_priority, 0.0f) << c.what;
    EXPECT_EQ(e->pc, static_cast<uint32_t>(HandlerLine(*e, kEventEnemyToScript))) << c.what;
    // The enemy starts with kEnemyFollowHolds alone. Keeping leaves that bit; not keeping swaps it
    // for kEnemyFollowSkip, so exactly one of the two is set.
    EXPECT_EQ(e->state.behaviour_flags & (kEnemyFollowHolds | kEnemyFollowSkip),
              c.keep ? kEnemyFollowHolds : kEnemyFollowSkip)
        << c.what;
  }
}

// ENEMY_FORCESCRIPT puts a fighting enemy back under its script.
TEST_F(EnemyStatesTest, TheForceScriptCommandReturnsTheEnemyToItsScript) {
  C_enemy* e = Enemy(S_vector(0, 0, 0), kScript);
  e->state.main_state = kEnemyFight;
  e->actions.PushMain(e->actions.NewWaitAction(0, 0, 0));
  // A separate program gives the command, so the enemy's own pc shows the jump. The 0 in the
  // command is the actor slot filled here, and Restart is enough to run it.
  C_program p;
  p.DimAct(1);
  p.SetAct(0, e);
  ASSERT_EQ(p.CompileText("ENEMY_FORCESCRIPT 0\nEND\n"), 0);
  p.Restart();
  EXPECT_EQ(e->state.main_state, kEnemyScript);
  EXPECT_TRUE(e->actions.Empty());
  EXPECT_EQ(e->pc, static_cast<uint32_t>(HandlerLine(*e, kEventEnemyToScript)));
}

// The loop counts as idle from any of its three lines, and label names match regardless of case.
TEST_F(EnemyStatesTest, AScriptInALabelWaitGotoLoopIsIdle) {
  struct Case {
    const char* script;
    uint32_t pc;
    bool idle;
  } cases[] = {
      {"LABEL loop\nWAIT 10\nGOTO LOOP\n", 0, true},
      {"LABEL loop\nWAIT 10\nGOTO LOOP\n", 1, true},
      {"LABEL loop\nWAIT 10\nGOTO loop\n", 2, true},
      {"LABEL loop\nWAIT 10\nGOTO other\n", 0, false},
      {"LABEL x\nWAIT 10\nGOTO x\n", 0, false},  // both names emptied below
      {"LABEL loop\nWAIT 10\nWAIT 10\nGOTO loop\n", 0, false},
      {"WAIT 10\nLABEL loop\nWAIT 10\n", 0, false},
      {"WAIT 10\n", 1, true},  // past the end
  };
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), c.script);
    // The size is tested first because the one-line script has no third command to read. Two
    // emptied names are equal as strings, yet must not count as a matching label.
    if (e->commands.size() == 3 && e->commands[2].args->a[0].text == "x") {
      e->commands[0].args->a[0].text.clear();
      e->commands[2].args->a[0].text.clear();
    }
    e->pc = c.pc;
    EXPECT_EQ(e->IsScriptIdle(), c.idle) << c.script << " at " << c.pc;
    // Zero is below the 0.75 that holds SetState off, so a script that has run out does not block
    // the state layer.
    if (c.pc >= e->commands.size()) EXPECT_EQ(e->GetAIPriority(), 0.0f);
  }
}

TEST_F(EnemyStatesTest, TheLeadGoesToTheHigherPriority) {
  C_enemy* e = Enemy(S_vector(0, 0, 0), "WAIT 100\n{\nWAIT 100000\n}\nWAIT 100000\n");
  e->state.state_priority = 1.0f;
  e->state.behaviour_flags = 0x4000 | kEnemyWalkRuns;
  e->SetAIPriority(0.5f);
  e->UpdateScriptPriority();
  EXPECT_EQ(e->state.sub_state, 1);
  EXPECT_EQ(e->state.behaviour_flags, 0x4000u) << "only the bits kept on hold stay";
  // Starts from the hold set by the call before, so a sub_state of 1 here means a tie changes
  // nothing; only 1.5 against 1.0 ends the hold.
  e->SetAIPriority(1.0f);
  e->UpdateScriptPriority();
  EXPECT_EQ(e->state.sub_state, 1) << "equal priorities keep the hold";
  // The lead is gained between OnEventState(0) and OnEventState(1), which is what sets
  // kEnemyHandlerGotPriority; the second call clears it again.
  e->OnEventState(0);
  e->SetAIPriority(1.5f);
  e->UpdateScriptPriority();
  EXPECT_EQ(e->state.sub_state, 0);
  EXPECT_TRUE(e->state.behaviour_flags & kEnemyHandlerGotPriority);
  e->OnEventState(1);
  EXPECT_FALSE(e->state.behaviour_flags & (kEnemyHandlerRunning | kEnemyHandlerGotPriority));
}

// Two blocks and one unblock leave the state 666 higher; a block that hides
// switches the model off until the unblock.
TEST_F(EnemyStatesTest, ABlockStopsTheAiAndAHidingBlockHidesTheModel) {
  C_enemy* e = Enemy();
  e->state.main_state = kEnemyHostile;
  // HideActors reaches the enemy through this list.
  mission->active_actors.push_back(e);
  mission->HideActors(true, false);
  mission->HideActors(true, false);
  mission->HideActors(false, true);
  EXPECT_EQ(e->state.main_state, kEnemyHostile + 666);
  EXPECT_EQ(e->GetScriptState(), kEnemyHostile);
  EXPECT_TRUE(e->GetFrame()->IsOn());
  // The second unblock matches the second block, so Block below starts from the plain state and
  // one Unblock is enough to return to it.
  mission->HideActors(false, true);
  e->Block(true);
  EXPECT_FALSE(e->GetFrame()->IsOn());
  e->Unblock();
  EXPECT_TRUE(e->GetFrame()->IsOn());
  EXPECT_EQ(e->state.main_state, kEnemyHostile);
  mission->active_actors.clear();

  struct Case {
    uint32_t word, script;
  } words[] = {{10003, 3}, {666, 0}, {1332, 0}, {668, 2}};
  // 1332 is two blocks over state 0 and 668 is one block over state 2. A plain remainder is not
  // enough for 10003: 10003 - 15 x 666 is 13, but the script must see 3, so the 10000 comes off
  // separately.
  for (const Case& c : words) {
    e->state.main_state = c.word;
    EXPECT_EQ(e->GetScriptState(), c.script) << c.word;
  }
}

}  // namespace
