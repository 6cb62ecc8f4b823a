// The enemy dialect's commands as the mission runs them: actions that walk
// the enemy and hold the program while they run, speech that WAIT waits out,
// the follow that holds the program until the script is forced back, jumps,
// reaction states, groups, blocked checkpoints, doors, chases, cars and the
// watch test, on a floor and a walk graph the tests build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/enemy_keywords.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/door.h"
#include "game/presentation/speech.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_mission_fixture.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/tree_klz_builder.h"

namespace {

class EnemyDialectTest : public fixtures::EnemyMissionTest {
protected:
  void SetUp() override {
    EnemyMissionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-30, -30, 30, 30, 0);
    Load(b.Bytes(2, 8));
    // A straight walk along x = 0 from z = -10 to z = 10, node ids 100 + index.
    C_walk_graph* graph = g_game->GetWalkGraph();
    for (uint32_t i = 0; i <= 10; ++i) {
      graph->AddNode(0.0f, 0.0f, -10.0f + 2.0f * static_cast<float>(i), 1);
      graph->GetNodes()[i].id = static_cast<uint16_t>(100 + i);
      if (i > 0) graph->ToggleLink(i - 1, i);
    }
    for (uint32_t i = 0; i <= 10; ++i) graph->UpdateLinkLengths(i);
  }
  void TearDown() override {
    for (C_actor* a : props_) a->Release();
    EnemyMissionTest::TearDown();
  }
  // A started enemy running the text, with variables to read.
  C_enemy* Scripted(const S_vector& at, const char* text) {
    C_enemy* e = Enemy(at, text);
    Frames(1);
    e->DimFlt(4);
    e->DimAct(4);
    return e;
  }
  // Frames until the float variable is set (at most max); the frames taken.
  int Until(C_enemy* e, int32_t var, int max = 1500) {
    int n = 0;
    for (; n < max && e->GetFlt(var) == 0.0f; ++n) Frames(1);
    return n;
  }
  template <class T>
  T* Prop(const S_vector& at) {
    auto* a = new T;
    a->pos = at;
    props_.push_back(a);
    return a;
  }
  std::vector<C_actor*> props_;
};

// Outside a handler the move lets the program on at once, but the next
// command waits for the walk to end; a node that does not exist moves on with
// no action at all.
TEST_F(EnemyDialectTest, AMoveWalksTheEnemyBeforeTheProgramGoesOn) {
  C_enemy* e = Scripted(S_vector(0, 0, -10), "WAIT 20\nENEMY_MOVE 108, run\nLET flt[0] = 1\nEND");
  Frames(4);
  EXPECT_EQ(e->GetFlt(0), 0.0f);
  EXPECT_EQ(e->pc, 2u) << "past the move";
  EXPECT_FALSE(e->actions.Empty());
  EXPECT_LT(Until(e, 0), 1500);
  EXPECT_NEAR(e->pos.z, 6.0f, 0.6f);

  C_enemy* lost = Scripted(S_vector(0, 0, -10), "WAIT 20\nENEMY_MOVE 99\nLET flt[0] = 1\nEND");
  EXPECT_LE(Until(lost, 0, 10), 4);
  EXPECT_NEAR(lost->pos.z, -10.0f, 0.1f);
}

// Inside an event handler the command itself holds until the action is done.
TEST_F(EnemyDialectTest, InsideAHandlerTheActionCommandHoldsUntilTheActionHasEnded) {
  C_enemy* e = Scripted(S_vector(0, 0, -10),
                        "LABEL idle\nWAIT 1000\nGOTO idle\n"
                        "EVENT 12\nENTITY_ACTION_MOVE 104\nLET flt[0] = 1\nRETURN");
  e->DimFlt(1);
  e->SendEvent(12);
  Frames(10);
  EXPECT_EQ(e->commands[e->pc].opcode, EOP_ACTION_MOVE);
  EXPECT_LT(Until(e, 0), 1500);
  EXPECT_NEAR(e->pos.z, -2.0f, 0.6f);
}

TEST_F(EnemyDialectTest, WaitAfterTalkHoldsWhileTheLinePlays) {
  C_enemy* e = Scripted(S_vector(0, 0, 0), "ENEMY_TALK 17\nENEMY_WAIT\nLET flt[0] = 1\nEND");
  Frames(1);
  ASSERT_TRUE(e->state.behaviour_flags & kEnemyTalking);
  const int32_t slot = static_cast<int32_t>(e->body_pose.move_words[0]);
  // The line plays on (the test has no sound to time it).
  for (int i = 0; i < 5; ++i) {
    SpeechSlot(slot).state = kSpeechTalking;
    Frames(1);
  }
  EXPECT_EQ(e->GetFlt(0), 0.0f);
  SpeechSlot(slot).state = kSpeechFree;
  EXPECT_LE(Until(e, 0, 5), 3);
  EXPECT_FALSE(e->state.behaviour_flags & kEnemyTalking);
}

TEST_F(EnemyDialectTest, AFollowWithNoNextHoldsUntilTheScriptIsForcedBack) {
  C_enemy* e = Scripted(S_vector(0, 0, -10),
                        "WAIT 20\nENEMY_ACTION_FOLLOW 0, 2, NONEXT\nLET flt[0] = 1\n"
                        "LABEL w\nWAIT 1000\nGOTO w");
  C_enemy* leader = Enemy(S_vector(0, 0, 4));
  e->SetAct(0, leader);
  Frames(200);
  EXPECT_EQ(e->GetFlt(0), 0.0f);
  EXPECT_GT(e->pos.z, -6.0f) << "it follows";
  EXPECT_TRUE(e->ForceScript(false));
  EXPECT_LE(Until(e, 0, 5), 2);
}

TEST_F(EnemyDialectTest, CompareOwnerWithJumpsByTheCarTheEnemySitsIn) {
  const char* text =
      "COMPAREOWNERWITH %d, 10, 20\nLET flt[0] = 1\nEND\n"
      "LABEL 10\nLET flt[0] = 10\nEND\nLABEL 20\nLET flt[0] = 20\nEND";
  struct {
    int32_t index;
    bool set_actor;
    float result;
  } cases[] = {{0, true, 20.0f}, {0, false, 10.0f}, {9, false, 1.0f}};
  for (const auto& c : cases) {
    char buf[200];
    std::snprintf(buf, sizeof buf, text, c.index);
    C_enemy* e = Scripted(S_vector(0, 0, 0), "WAIT 100000");
    ASSERT_EQ(e->CompileText(buf), 0);
    e->DimFlt(1);
    e->DimAct(1);
    if (c.set_actor) e->SetAct(0, Prop<C_car>(S_vector(2, 0, 0)));
    for (int i = 0; i < 3; ++i) e->Run(16);
    EXPECT_EQ(e->GetFlt(0), c.result) << c.index << " " << c.set_actor;
  }
}

// Steps of the program alone, for commands that finish in one step.
class EnemyDialectStepTest : public EnemyDialectTest {
protected:
  C_enemy* Program(const char* text) {
    C_enemy* e = Scripted(S_vector(0, 0, 0), "WAIT 100000");
    EXPECT_EQ(e->CompileText(text), 0) << text;
    e->DimFlt(4);
    e->DimAct(4);
    return e;
  }
  static void Steps(C_enemy* e, int n) {
    for (int i = 0; i < n; ++i) e->Run(16);
  }
};

TEST_F(EnemyDialectStepTest, LockedStatesAndOverridesAndTheBrainWashThatErasesThem) {
  C_enemy* e = Program("ENEMY_LOCKSTATE FIGHT_GUARD, 5, NOW\nENEMY_BRAINWASH");
  Steps(e, 1);
  ASSERT_EQ(e->arms.presets.size(), 2u);
  uint32_t sub = 0;
  float parameter = 0.0f;
  EXPECT_TRUE(e->FindReactionOverride(kEnemyFight, &sub, &parameter));
  EXPECT_EQ(sub, 6u);
  EXPECT_EQ(parameter, 5.0f);
  EXPECT_TRUE(e->FindReactionOverride(kEnemyHostile, &sub, &parameter));
  EXPECT_GE(parameter, 1000000.0f) << "keeps the chooser out of state 2";
  EXPECT_EQ(e->arms.current_preset, kEnemyFight);
  EXPECT_TRUE(e->state.behaviour_flags & kEnemyIgnoreBodies);
  Steps(e, 1);
  EXPECT_FALSE(e->HasCurrentPreset());
  EXPECT_TRUE(e->arms.presets.empty());

  C_enemy* unlocked =
      Program("ENEMY_LOCKSTATE PANIC_RUNAWAY\nENEMY_LOCKSTATE PANIC_RUNAWAY, 0, UNLOCK");
  Steps(unlocked, 1);
  EXPECT_TRUE(unlocked->FindReactionOverride(kEnemyPanic));
  EXPECT_FALSE(unlocked->HasCurrentPreset()) << "mode 0 does not lock";
  Steps(unlocked, 1);
  EXPECT_FALSE(unlocked->FindReactionOverride(kEnemyPanic));
  EXPECT_TRUE(unlocked->FindReactionOverride(kEnemyHostile));
}

// GETSTATE reports the state held under a freeze instead of waiting for it.
TEST_F(EnemyDialectStepTest, GetStateReportsTheScriptStateEvenWhileFrozen) {
  const uint32_t states[][2] = {{kEnemyFight, 3},
                                {kEnemyBlockedState + kEnemyHostile, 2},
                                {kEnemyExtraState + kEnemyPanic, 4}};
  for (const auto& s : states) {
    C_enemy* e = Program("ENEMY_GETSTATE 1\nLET flt[0] = 1");
    e->state.main_state = s[0];
    Steps(e, 2);
    EXPECT_EQ(e->GetFlt(1), static_cast<float>(s[1])) << s[0];
    EXPECT_EQ(e->GetFlt(0), 1.0f) << s[0];
  }
}

TEST_F(EnemyDialectStepTest, GroupCommandsActOnlyOnAGroupThatExists) {
  C_enemy* mate = Enemy(S_vector(3, 0, 0));
  C_enemy* e = Program(
      "ENEMY_GROUP_ADD 1, 0\nENEMY_GROUP_NEW 0\nENEMY_GROUP_ADD 0, 0\nENEMY_GROUP_ADD 0, 1\n"
      "ENEMY_GROUP_ADDCAR 0, 1, 0.5\nENEMY_GROUP_DEL 2, 0\nLET flt[3] = 1");
  e->SetAct(0, mate);
  e->SetFlt(1, 77.0f);  // no such group
  e->SetFlt(2, 77.0f);
  C_car* car = Prop<C_car>(S_vector(5, 0, 0));
  e->SetAct(1, car);
  Steps(e, 7);
  EXPECT_EQ(e->GetFlt(3), 1.0f);
  ASSERT_EQ(mission->ai_groups.groups.size(), 1u);
  const S_ai_group& g = mission->ai_groups.groups[0];
  EXPECT_EQ(e->GetFlt(0), static_cast<float>(g.id));
  ASSERT_EQ(g.members.size(), 1u) << "a car is no member";
  EXPECT_EQ(g.members[0].actor, mate);
  EXPECT_EQ(g.cars, std::vector<C_actor*>{car});
}

TEST_F(EnemyDialectStepTest, ABlockedCheckpointClosesTheNodeAndTheLinksIntoIt) {
  C_enemy* e = Program("ENEMY_BLOCK_CHECKPOINT 999\nENEMY_BLOCK_CHECKPOINT 105");
  Steps(e, 1);
  const S_walk_node* nodes = g_game->GetWalkGraph()->GetNodes();
  for (uint32_t i = 0; i <= 10; ++i) EXPECT_EQ(nodes[i].flags & 0x40, 0) << "unknown id";
  Steps(e, 1);
  EXPECT_TRUE(nodes[5].flags & 0x40);
  for (uint32_t i : {4u, 6u})
    for (const S_walk_link& l : nodes[i].links) EXPECT_EQ((l.flags & 0x40) != 0, l.target == 5);
}

TEST_F(EnemyDialectStepTest, FlagCommandsSetAndClearTheirBehaviour) {
  struct {
    const char* line;
    uint32_t flag;
    bool on;
  } cases[] = {
      {"ENEMY_PODVADIM_JAK vombera", kEnemyKnowsAll, true},
      {"ENEMY_NAPRDELIVAUTE yes", kEnemyCarFire, true},
      {"ENEMY_FOLLOWPLAYER no", kEnemyFollowRule, false},
      {"ENEMY_AZ_PO_PANICE_HOVNO", kEnemyPanicLock, true},
      {"ENEMY_NEVYHAZUJ", kEnemyNoKickDriver, true},
      {"ENEMY_BLASTFIRE", kEnemyAimCarPoint, true},
  };
  for (const auto& c : cases) {
    C_enemy* e = Program(c.line);
    e->state.behaviour_flags ^= c.on ? 0 : c.flag;
    Steps(e, 1);
    EXPECT_EQ((e->state.behaviour_flags & c.flag) != 0, c.on) << c.line;
  }
  C_enemy* e = Program("ENEMY_VIDIM 0\nENEMY_SHUT_UP yes");
  Steps(e, 2);
  EXPECT_TRUE(e->state.enemy_flags & 2) << "the reaction chooser waits";
  EXPECT_EQ(e->voice.enabled, 0);
}

// With and without CLOSE the enemy opens the closed door, walks through it
// and ends 1 m past it; with CLOSE it turns back and shuts the door.
TEST_F(EnemyDialectTest, EnterDoorOpensWalksThroughAndClosesOnRequest) {
  for (const bool close : {false, true}) {
    C_enemy* e = Scripted(S_vector(0, 0, -6),
                          close ? "WAIT 20\nENEMY_ENTER_DOOR 0, CLOSE\nLET flt[0] = 1\nEND"
                                : "WAIT 20\nENEMY_ENTER_DOOR 0\nLET flt[0] = 1\nEND");
    C_door* door = Prop<C_door>(S_vector(0, 0, 0));
    e->SetAct(0, door);
    // The door is no actor of the mission here: it swings by these frames.
    int n = 0;
    for (; n < 1500 && e->GetFlt(0) == 0.0f; ++n) {
      Frames(1);
      door->Update(16);
    }
    EXPECT_LT(n, 1500) << close;
    door->Update(1000);  // a shutting door swings to
    EXPECT_GT(e->pos.z, 0.3f) << close;
    EXPECT_EQ(door->GetState(), close ? kDoorClosed : kDoorOpen);
    EXPECT_FALSE(e->state.behaviour_flags & kEnemyInDoor);
  }
}

// The chase manager's verdict: state 2 holds one more step (the driver takes
// the wheel again), then the command ends as state 1 does.
TEST_F(EnemyDialectStepTest, ACarHuntWaitsForTheChaseManagersVerdict) {
  C_enemy* e = Program("ENEMY_CAR_HUNT 0, 1, sledovani, 0, 0, 2\nLET flt[0] = 1");
  C_car* car = Prop<C_car>(S_vector(4, 0, 0));
  e->SetAct(0, car);
  Steps(e, 3);
  EXPECT_EQ(e->pc, 0u) << "without a target the hunt waits";
  e->SetAct(1, Scripted(S_vector(20, 0, 0), "WAIT 100000"));  // the chase hunts people
  Steps(e, 3);
  EXPECT_EQ(e->pc, 0u);
  ASSERT_EQ(mission->chase.entries.size(), 1u);
  mission->chase.SetCarState(car, 2);
  Steps(e, 1);
  EXPECT_EQ(e->GetFlt(2), 1.0f);
  EXPECT_EQ(car->vehicle.controls.driver_present, 1);
  EXPECT_EQ(e->pc, 0u);
  Steps(e, 2);
  EXPECT_EQ(e->GetFlt(0), 1.0f);
  EXPECT_TRUE(mission->chase.entries.empty());
}

TEST_F(EnemyDialectStepTest, UseCarWaitsForARollingCarAndGivesUpOnAFarOne) {
  struct {
    S_vector at;
    float speed;
    bool moves_on;
  } cases[] = {{S_vector(2, 0, 0), 2.0f, false}, {S_vector(5, 0, 0), 0.0f, true}};
  for (const auto& c : cases) {
    C_enemy* e = Program("ENEMY_USECAR 0, 0\nLET flt[0] = 1");
    C_car* car = Prop<C_car>(c.at);
    car->vehicle.motion.speed = c.speed;
    e->SetAct(0, car);
    Steps(e, 3);
    EXPECT_EQ(e->GetFlt(0) == 1.0f, c.moves_on) << c.at.x;
    EXPECT_FALSE(e->car.vehicle);
  }
}

// Without a train in a station within reach USE_RAILWAY keeps looking; on
// foot EXIT_RAILWAY has nothing to leave.
TEST_F(EnemyDialectStepTest, TrainCommandsWaitForATrainAndOnFootHaveNothingToLeave) {
  C_enemy* boarding = Program("ENEMY_USE_RAILWAY 50\nLET flt[0] = 1");
  Steps(boarding, 5);
  EXPECT_EQ(boarding->pc, 0u);
  EXPECT_FALSE(boarding->state.behaviour_flags & kEnemyOnTrain);
  C_enemy* leaving = Program("ENEMY_EXIT_RAILWAY\nLET flt[0] = 1");
  Steps(leaving, 2);
  EXPECT_EQ(leaving->GetFlt(0), 1.0f);
}

// A fully visible enemy straight ahead scores 2 (1 + every body part), so a
// threshold of 1.9 passes; one behind never scores above 0. A watcher whose
// model has no neck looks from 1.5 m above its frame along its forward axis.
TEST_F(EnemyDialectStepTest, WatchSeesWhatIsAheadAndNotWhatIsBehind) {
  struct {
    S_vector at;
    float threshold;
    float seen;
  } cases[] = {
      {S_vector(0, 0, 6), 1.9f, 1.0f},
      {S_vector(0, 0, 6), 2.01f, 0.0f},
      {S_vector(0, 0, -6), 0.01f, 0.0f},
      {S_vector(0, 0, 30), 0.01f, 0.0f},  // beyond the maximum distance
  };
  // Eyes and bones a metre up, clear of the floor.
  const auto raise = [](C_actor* a) {
    for (const char* part : {"back2", "neck", "l_shin", "r_shin", "l_elbow", "r_elbow"})
      if (Y3D_frame* f = a->GetFrame()->FindChildFrame(part)) SetFramePos(f, S_vector(0, 1, 0));
    a->GetFrame()->Update();
  };
  for (const auto& c : cases) {
    C_enemy* watched = Enemy(c.at);
    Frames(1);
    raise(watched);
    char line[120];
    std::snprintf(line, sizeof line, "ENEMY_WATCH 0, 1, 2, %f, 20",
                  static_cast<double>(c.threshold));
    C_enemy* e = Program(line);
    raise(e);
    e->SetAct(0, e);
    e->SetAct(1, watched);
    e->SetFlt(2, 7.0f);
    Steps(e, 1);
    EXPECT_EQ(e->GetFlt(2), c.seen) << c.at.z << " " << c.threshold;
  }
  C_enemy* e = Program("ENEMY_WATCH 0, 1, 2, 1.9, 20");
  Y3D_frame* model = AddFrame(Y3DFRAME_MODEL, "post");
  SetFramePos(model, S_vector(0, 0, 0));
  model->Update();
  C_actor* post = Prop<C_actor>(S_vector(0, 0, 0));
  post->SetFrame(model);
  e->SetAct(0, post);
  C_enemy* seen = Enemy(S_vector(0, 0, 6));
  e->SetAct(1, seen);
  Frames(1);
  raise(seen);
  Steps(e, 1);
  EXPECT_EQ(e->GetFlt(2), 1.0f);
}

// ENEMY_USECAR with the get-in's motion: the enemy walks into the seat and
// stays there, at the seat's place in the world, frame after frame while the
// car drives off with him.
class EnemyDialectCarTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    WriteCarTracks();
    // The get-in and the seat's pose, which fades in as the get-in ends.
    g_anim_cache.AddDir("Anims");
    for (const char* name : {"AutoSmNas FL.y3d", "AutoRidicStativ.y3d"}) WriteAnim(name, 1000);
  }
  void TearDown() override {
    for (C_actor* a : added_) {  // the fixture ends and releases them
      mission->RemoveActor(a);
      g_game->RemoveActor(a);
    }
    HumanCarTest::TearDown();
  }
  void Add(C_actor* a) {
    g_game->AddActor(a, 0);
    mission->AddActorNoActivate(a);  // started already
    added_.push_back(a);
  }
  // Where the seat is in the world now.
  static S_vector SeatInWorld(C_car& car, int32_t seat) {
    return car.seating.seats[static_cast<size_t>(seat)].point * car.GetFrame()->GetWorldMatrix();
  }
  std::vector<C_actor*> added_;
};

TEST_F(EnemyDialectCarTest, UseCarSeatsTheEnemyAtTheSeatWhileTheCarDrives) {
  mission->running = 1;
  C_car& car = SeatedCar(S_vector(0, 0.2f, 0));
  auto* e = Person<C_enemy>(S_vector(-2, 0, 0));
  ASSERT_EQ(e->CompileText("ENEMY_USECAR 0, 0\nLET flt[0] = 1\nLABEL w\nWAIT 1000\nGOTO w"), 0);
  e->DimFlt(1);
  e->DimAct(1);
  e->SetAct(0, &car);
  Add(&car);
  Add(e);
  for (int i = 0; i < 150 && e->GetFlt(0) == 0.0f; ++i) mission->Tick(20);
  ASSERT_EQ(e->GetFlt(0), 1.0f) << "USECAR moves on once he is seated";
  ASSERT_EQ(e->car.vehicle, &car);
  ASSERT_EQ(e->car.seat, 0);
  car.vehicle.SetEngineOn(true, true);
  for (int i = 0; i < 150; ++i) {
    car.vehicle.SetThrottle(1.0f);
    mission->Tick(20);
    const S_vector seat = SeatInWorld(car, 0);
    const S_vector at = e->GetFrame()->GetWorldPos();
    ASSERT_LT((at - seat).Length(), 0.01f)
        << "frame " << i << ": at (" << at.x << ", " << at.y << ", " << at.z << "), the seat at ("
        << seat.x << ", " << seat.y << ", " << seat.z << ")";
  }
  EXPECT_GT((SeatInWorld(car, 0) - S_vector(-0.4f, 0.7f, -0.1f)).Length(), 1.0f) << "it drove";
}

}  // namespace
