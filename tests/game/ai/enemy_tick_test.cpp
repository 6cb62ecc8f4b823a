// The enemy's tick as the mission runs it: its program runs frame by frame in
// the states that run it, events sent to it are handled on the next frames,
// frozen states stand still, the action step's empty queue, and the actions
// each reaction state queues.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
#include "game/ai/action_queue.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_mission_fixture.h"

namespace {

using fixtures::EnemyMissionTest;

// A WAIT holds the program over the frames until its time has passed; the
// next command runs in a later frame.
TEST_F(EnemyMissionTest, AProgramRunsFrameByFrameThroughTheMissionTick) {
  C_enemy* e = Enemy(S_vector(0, 0, 0), "DIM_FLT 1\nWAIT 100\nLET flt[0] = 7\nEND");
  int32_t elapsed = 0;
  while (e->GetFlt(0) != 7.0f && elapsed < 1000) {
    mission->Tick(16);
    elapsed += 16;
  }
  EXPECT_GT(elapsed, 100);  // not before the wait is over
  EXPECT_LE(elapsed, 100 + 3 * 16);
  EXPECT_EQ(e->GetOwner(), e);
}

// The states that run the program: sub-states 0 and 2 of the script state,
// not the frozen states; the script state with perception hears a shot
// beside it, sub-state 2 hears nothing.
TEST_F(EnemyMissionTest, TheScriptStatesRunTheProgramAndOnlySubState0Perceives) {
  struct Case {
    uint32_t main_state, sub_state;
    bool runs, hears;
  };
  const Case cases[] = {
      {0, 0, true, true},
      {0, 2, true, false},
      {kEnemyBlockedState, 0, false, false},
      {kEnemyExtraState, 0, false, false},
      {1, 0, false, false},
  };
  C_actor shooter;
  shooter.alive = 1;
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), "DIM_FLT 1\nLABEL l\nLET flt[0] = flt[0] + 1\nGOTO l");
    e->live[12] = 1.0f;  // hearing
    e->SuspendReactions(true);  // the states as set, without the chooser
    Frames(1);
    e->state.main_state = c.main_state;
    e->state.sub_state = c.sub_state;
    const float before = e->GetFlt(0);
    mission->noise.Add(S_vector(1, 0, 0), 50.0f, 1.0f, kNoiseShot, &shooter);
    Frames(4);
    EXPECT_EQ(e->GetFlt(0) > before, c.runs) << c.main_state << "/" << c.sub_state;
    EXPECT_EQ(e->perception.memory.Find(&shooter) != nullptr, c.hears)
        << c.main_state << "/" << c.sub_state;
    mission->noise.Clear();
  }
}

// Events park the program on their handler; the next frames run it. The
// mission's stored events (time-out, the player's fire, horn and fall into
// water, a killed model) reach an enemy's program the same way. The death
// handler runs at once, inside the death.
TEST_F(EnemyMissionTest, EventsSentToTheProgramRunOnTheNextFrames) {
  const char* text =
      "DIM_FLT 2\nLABEL idle\nWAIT 1000\nGOTO idle\n"
      "EVENT 12\nLET flt[0] = flt[0] + 1\nRETURN\n"
      "EVENT death\nLET flt[1] = 1\nRETURN\nEND";
  struct Sender {
    const char* what;
    void (*send)(C_mission* m, C_enemy* e);
  } senders[] = {
      {"time-out",
       [](C_mission* m, C_enemy* e) {
         m->SetTimeoutEvent(e, 12);
         m->SendTimeoutEvent();
       }},
      {"fire",
       [](C_mission* m, C_enemy* e) {
         m->SetPlayerFireEvent(e, 12);
         m->SendStoredEventA();
       }},
      {"horn",
       [](C_mission* m, C_enemy* e) {
         m->SetPlayerHornEvent(e, 12);
         m->SendHornEvent();
       }},
      {"water",
       [](C_mission* m, C_enemy* e) {
         m->SetPlayerFallEvent(e, 12);
         m->SendStoredEventB();
       }},
      {"kill",
       [](C_mission* m, C_enemy* e) {
         m->AddKillEvent(e, 12, "victim");
         m->SendKillEvents("models\\victim");
       }},
  };
  C_enemy* e = Enemy(S_vector(0, 0, 0), text);
  Frames(2);
  float handled = 0.0f;
  for (const Sender& s : senders) {
    s.send(mission, e);
    EXPECT_EQ(e->GetFlt(0), handled) << s.what;  // sent, not run yet
    Frames(3);
    EXPECT_EQ(e->GetFlt(0), handled + 1.0f) << s.what;
    handled = e->GetFlt(0);
  }

  e->SetDead();
  Frames(1);
  EXPECT_EQ(e->GetFlt(1), 1.0f);
  EXPECT_TRUE(e->state.state_flags & kEnemyStateFinished);
}

// State 10000 stops a walking enemy every tick (its steps fade out); 666
// leaves it walking on.
TEST_F(EnemyMissionTest, TheFrozenStatesStandStill) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0);
  Load(b.Bytes(2, 8));
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  Frames(1);
  e->MoveForward(false);
  e->state.main_state = kEnemyBlockedState;
  Frames(2);
  EXPECT_GT(e->move.velocity.LengthSquared(), 0.0f);
  e->state.main_state = kEnemyExtraState + 2;
  Frames(1);
  EXPECT_EQ(e->move.velocity.LengthSquared(), 0.0f);
}

// With nothing queued the action step stops a ready human and hands the lead
// back: the state priority falls to 0.
TEST_F(EnemyMissionTest, AnEmptyActionQueueZeroesTheStatePriority) {
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  Frames(1);
  e->state.main_state = 2;
  e->state.state_priority = 1.0f;
  e->MoveForward(false);
  Frames(1);
  EXPECT_EQ(e->state.state_priority, 0.0f);
}

// The alert state strolls within its parameter's range (100 m when it has
// none) or looks around; the action is queued once and kept while current.
TEST_F(EnemyMissionTest, TheAlertStateStrollsOrLooksAroundOnce) {
  struct Case {
    int32_t sub_state;
    float parameter;
    int32_t type;
    float range;
  };
  const Case cases[] = {
      {0, 0.0f, kActionHold, 100.0f},
      {0, 35.0f, kActionHold, 35.0f},
      {2, 0.0f, kActionLookAround, 0.0f},
  };
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), "LABEL l\nWAIT 1000\nGOTO l");
    Frames(1);
    e->state.main_state = kEnemyHostile;
    e->state.sub_state = c.sub_state;
    e->state.argument.value = c.parameter;
    Frames(1);
    const S_ai_action* first = e->actions.CurrentBase();
    ASSERT_TRUE(first) << c.sub_state << "/" << c.parameter;
    EXPECT_EQ(first->type, c.type);
    if (const auto* hold = first->Params<S_hold_params>())
      EXPECT_EQ(hold->dist2, c.range * c.range) << c.parameter;
    const uint32_t id = first->id;
    Frames(3);
    ASSERT_TRUE(e->actions.CurrentBase());
    EXPECT_EQ(e->actions.CurrentBase()->id, id) << "kept, not pushed again";
  }
}

// A fight without a target looks around; with a target on foot it holds its
// place and shoots at the range and in the mode of its sub-state.
TEST_F(EnemyMissionTest, TheFightStateQueuesItsActionForTheTarget) {
  struct Case {
    int32_t sub_state;
    float parameter;
    bool target;
    int32_t type;
    float range;
    uint32_t mode;
  };
  const Case cases[] = {
      {0, 0.0f, false, kActionLookAround, 0.0f, 0},
      {5, 0.0f, true, kActionRangeFight, 5.0f, 20},
      {6, 0.0f, true, kActionRangeFight, 6.0f, 4},
      {7, 8.0f, true, kActionRangeFight, 8.0f, 12},
  };
  C_enemy* target = Enemy(S_vector(0, 0, 10));
  for (const Case& c : cases) {
    C_enemy* e = Enemy(S_vector(0, 0, 0), "LABEL l\nWAIT 1000\nGOTO l");
    e->SuspendReactions(true);
    Frames(1);
    e->state.main_state = kEnemyFight;
    e->state.sub_state = c.sub_state;
    e->state.argument.value = c.parameter;
    e->state.fight_target = c.target ? target : nullptr;
    Frames(1);
    const S_ai_action* a = e->actions.CurrentBase();
    ASSERT_TRUE(a) << c.sub_state;
    EXPECT_EQ(a->type, c.type) << c.sub_state;
    if (const auto* p = a->Params<S_range_fight_params>()) {
      EXPECT_EQ(p->target, target);
      EXPECT_EQ(p->dist2, c.range * c.range) << c.sub_state;
      EXPECT_EQ(p->flags & ~3u, c.mode) << c.sub_state;
      EXPECT_EQ(e->state.crew_key, target) << "it joins the target's crew";
    }
    const uint32_t id = a->id;
    Frames(2);
    EXPECT_EQ(e->actions.CurrentBase()->id, id) << c.sub_state << ": kept";
  }
}

// In panic the enemy runs from its threat, calling out; the run is not
// replaced while it flees the same threat, a new threat replaces it. Hiding
// waits 20 to 35 s.
TEST_F(EnemyMissionTest, PanicRunsFromTheThreatOrHides) {
  C_enemy* first = Enemy(S_vector(0, 0, 5));
  C_enemy* second = Enemy(S_vector(5, 0, 0));
  C_enemy* e = Enemy(S_vector(0, 0, 0), "LABEL l\nWAIT 1000\nGOTO l");
  e->SuspendReactions(true);
  Frames(1);
  e->state.main_state = kEnemyPanic;
  e->state.panic_source = first;
  Frames(1);
  const S_ai_action* run = e->actions.CurrentBase();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->type, kActionRunAway);
  EXPECT_EQ(run->Params<S_run_away_params>()->actor, first);
  bool calls = false;
  for (const S_voice_channel& ch : e->voice.channels)
    calls = calls || ((ch.flags & kVoiceActive) && ch.group == 10);
  EXPECT_TRUE(calls) << "it calls out while it runs";
  const uint32_t id = run->id;
  Frames(3);
  EXPECT_EQ(e->actions.CurrentBase()->id, id) << "the same threat keeps the run";
  e->state.panic_source = second;
  Frames(1);
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_NE(e->actions.CurrentBase()->id, id);
  EXPECT_EQ(e->actions.CurrentBase()->Params<S_run_away_params>()->actor, second);

  e->state.sub_state = 1;
  Frames(1);
  ASSERT_TRUE(e->actions.CurrentBase());
  EXPECT_EQ(e->actions.CurrentBase()->type, kActionDelay);
  const uint32_t wait_id = e->actions.CurrentBase()->id;
  Frames(2);
  EXPECT_EQ(e->actions.CurrentBase()->id, wait_id);
}

// The script gives the lead to the state layer while its AI priority is
// below the state's: sub-state 1, and the program stops running until the
// priority comes back.
TEST_F(EnemyMissionTest, TheScriptWaitsWhileTheStateLeads) {
  C_enemy* e = Enemy(S_vector(0, 0, 0), "DIM_FLT 1\nLABEL l\nLET flt[0] = flt[0] + 1\nGOTO l");
  Frames(1);
  e->SetAIPriority(0.0f);
  e->state.state_priority = 0.5f;
  Frames(1);
  EXPECT_EQ(e->state.sub_state, 1);
  const float held = e->GetFlt(0);
  Frames(3);
  EXPECT_EQ(e->GetFlt(0), held) << "the script waits";
  e->SetAIPriority(0.9f);
  Frames(2);
  EXPECT_EQ(e->state.sub_state, 0);
  EXPECT_GT(e->GetFlt(0), held) << "the script leads again";
}

// The bump list drops entries past their time each tick, and a hit clears it.
TEST_F(EnemyMissionTest, TheTickPrunesTheBumpListAndAHitClearsIt) {
  C_enemy* other = Enemy(S_vector(3, 0, 0));
  C_enemy* e = Enemy(S_vector(0, 0, 0));
  Frames(1);
  e->obstacles.bumps.entries.push_back({S_vector(3, 0, 0), mission->GetTime() + 50, 1.0f, other});
  e->obstacles.bumps.entries.push_back(
      {S_vector(3, 0, 0), mission->GetTime() + 100000, 1.0f, other});
  Frames(5);
  EXPECT_EQ(e->obstacles.bumps.entries.size(), 1u) << "the stale entry is gone";
  e->Hit(0, nullptr, nullptr, nullptr, 1.0f, nullptr, 0, nullptr);
  EXPECT_TRUE(e->obstacles.bumps.entries.empty());
}

}  // namespace
