// The enemy's tick as the mission runs it: its program runs frame by frame in
// the states that run it, events sent to it are handled on the next frames,
// frozen states stand still and the action step's empty queue.
#include <gtest/gtest.h>

#include "game/ai/enemy.h"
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

}  // namespace
