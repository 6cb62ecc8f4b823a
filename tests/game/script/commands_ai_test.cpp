// Script commands on the AI: the state a script reads, the hostile stance,
// disbanding a group over three frames, the hunts' and the taxi passenger's
// questions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/ai/action_queue.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/ai/enemy_fixture.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

class AiCommands : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    mission->time_ms = 10000;
    for (int i = 0; i < 2; ++i) {
      C_enemy* e = Person<C_enemy>(S_vector(2.0f * i, 0, 6));
      g_game->AddActor(e, 0);
      members.push_back(e);
    }
  }
  void TearDown() override {
    programs_.clear();
    for (C_enemy* e : members) g_game->RemoveActor(e);
    mission->ai_groups.GameDone();
    mission->car_trips.GameDone();
    mission->player = nullptr;
    HumanCarTest::TearDown();
  }
  // The text compiled with the actors in the act variables, run to its first
  // wait.
  C_program& Start(std::initializer_list<C_actor*> acts, const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(3);
    int32_t i = 0;
    for (C_actor* a : acts) p.SetAct(i++, a);
    EXPECT_EQ(p.CompileText(text), 0) << text;
    p.Restart();
    return p;
  }
  // A group of both members and a car; its id.
  int32_t Group(C_actor* car) {
    const int32_t id = mission->ai_groups.NewGroup();
    S_ai_group* g = mission->ai_groups.FindGroup(id);
    for (C_enemy* e : members) g->AddMember(e, 0);
    if (car) g->AddCar(car, 1.0f);
    return id;
  }
  bool Released(const C_actor* a) const {
    for (const C_actor* r : mission->ai_groups.release_list)
      if (r == a) return true;
    return false;
  }
  std::vector<C_enemy*> members;
  std::vector<std::unique_ptr<C_program>> programs_;
};

// The state word's offsets (10000 once, 666 per block) never reach the
// script; ENEMY_GETHOSTILESTATE is 1 only for a close fight of kind 10, and
// a result is cleared first. A non-enemy leaves the result alone.
TEST_F(AiCommands, ScriptsReadThePlainStateAndTheHostileStance) {
  C_enemy& e = *members[0];
  const uint32_t states[] = {4, 4 + 666, 4 + 2 * 666, 10004, 10004 + 666};
  for (uint32_t s : states) {
    e.state.main_state = s;
    C_program& p = Start({&e}, "DIM_FLT 1\nGETENEMYAISTATE 0, 0\nEND\n");
    EXPECT_FLOAT_EQ(p.flt[0], 4.0f) << s;
  }
  // Two blocks and one unblock from a script: 666 higher, the same to read.
  e.state.main_state = 4;
  mission->active_actors.push_back(&e);
  C_program& blocked =
      Start({&e}, "DIM_FLT 1\nENEMY_BLOCK\nENEMY_BLOCK\nENEMY_UNBLOCK\nGETENEMYAISTATE 0, 0\nEND\n");
  mission->active_actors.clear();
  EXPECT_EQ(e.state.main_state, 4u + 666u);
  EXPECT_FLOAT_EQ(blocked.flt[0], 4.0f);

  struct Case {
    const char* what;
    int32_t type;
    uint32_t kind;
    float expected;
  } cases[] = {{"no action", -1, 0, 0.0f},
               {"a close fight of kind 10", kActionCloseFight, 10, 1.0f},
               {"a close fight of another kind", kActionCloseFight, 12, 0.0f},
               {"a range fight", kActionRangeFight, 10, 0.0f}};
  for (const Case& c : cases) {
    e.actions.Clear(false);
    if (c.type == kActionCloseFight)
      e.actions.PushMain(e.actions.NewCloseFightAction(members[1], &e, 3.0f, c.kind, 0));
    else if (c.type == kActionRangeFight)
      e.actions.PushMain(e.actions.NewRangeFightAction(members[1], &e, 5.0f, c.kind, 0));
    C_program& p = Start({&e}, "DIM_FLT 1\nLET flt[0] = 9\nENEMY_GETHOSTILESTATE 0, 0\nEND\n");
    EXPECT_FLOAT_EQ(p.flt[0], c.expected) << c.what;
  }
  C_player* player = Person<C_player>(S_vector(-4, 0, 0));
  C_program& p = Start({player}, "DIM_FLT 2\nLET flt[0] = 9\nLET flt[1] = 9\n"
                                 "GETENEMYAISTATE 0, 0\nENEMY_GETHOSTILESTATE 0, 1\nEND\n");
  EXPECT_FLOAT_EQ(p.flt[0], 9.0f);
  EXPECT_FLOAT_EQ(p.flt[1], 9.0f);
}

// On foot the group goes in three frames: the members' memories and actions
// are cleared, they and the group's car are handed to the release list. A
// living member at the wheel holds the command in its second phase until he
// gets out. The same line later disbands afresh. It runs in an AI person's
// own program.
TEST_F(AiCommands, GroupDisbandWaitsForMembersInCarsThenLetsEveryoneGo) {
  C_car& car = SeatedCar(S_vector(0, 0.2f, 12));
  const int32_t id = Group(&car);
  members[0]->actions.PushMain(members[0]->actions.NewWaitAction(100000, 0, 0));
  members[1]->SitInCar(&car, 0);
  // The program of a third AI person, run frame by frame.
  C_enemy& p = *Person<C_enemy>(S_vector(-6, 0, 0));
  ASSERT_EQ(p.CompileText("GROUP_DISBAND 0\nLABEL hold\nGOTO hold\n"), 0);
  p.DimFlt(1);
  p.flt[0] = static_cast<float>(id);
  p.pc = 0;
  for (int frame = 0; frame < 5; ++frame) p.Run(16);
  EXPECT_EQ(p.pc, 0u) << "a living member at the wheel holds it";
  EXPECT_NE(members[0]->state.enemy_flags & 2u, 0u) << "the member on foot is leaving";
  EXPECT_TRUE(mission->ai_groups.release_list.empty());

  members[1]->LeaveCarAt(members[0]->GetFrame());
  p.Run(16);
  EXPECT_EQ(p.pc, 0u) << "the last phase is a frame of its own";
  p.Run(16);
  EXPECT_EQ(p.pc, 1u);
  for (C_enemy* e : members) {
    EXPECT_TRUE(Released(e));
    EXPECT_TRUE(e->actions.Empty());
    EXPECT_EQ(e->state.enemy_flags & 2u, 0u);
  }
  EXPECT_TRUE(Released(&car));

  // Again on the same line: phase 0 first, so three frames once more.
  mission->ai_groups.release_list.clear();
  p.flt[0] = static_cast<float>(Group(nullptr));
  p.pc = 0;
  p.Run(16);
  p.Run(16);
  EXPECT_EQ(p.pc, 0u);
  p.Run(16);
  EXPECT_EQ(p.pc, 1u);

  // An unknown id goes on at once.
  p.flt[0] = 999.0f;
  p.pc = 0;
  p.Run(16);
  EXPECT_EQ(p.pc, 1u);
}

// A trip whose driver got out of the car the chase gave up on: its car is
// stopped at once and handed over at the end; a car deleted in between is
// not.
TEST_F(AiCommands, GroupDisbandHandsOverTheTripCarOnlyWhileItLives) {
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "the car deleted meanwhile" : "the car still there");
    mission->ai_groups.release_list.clear();
    auto* car = new C_car;
    S_ai_car_trip trip;
    trip.driver = members[0];
    trip.riders = {members[1]};
    trip.state = kTripDriverOnFoot;
    trip.remembered_car = car;
    mission->car_trips.trips = {trip};
    C_program p;
    p.DimFlt(1);
    p.flt[0] = static_cast<float>(Group(nullptr));
    ASSERT_EQ(p.CompileText("GROUP_DISBAND 0\nLABEL hold\nGOTO hold\n"), 0);
    p.pc = 0;
    p.Run(16);
    mission->car_trips.trips.clear();
    if (deleted) {
      car->Release();
      car = nullptr;
    }
    p.Run(16);
    p.Run(16);
    EXPECT_EQ(p.pc, 1u);
    EXPECT_EQ(mission->ai_groups.release_list.size(), deleted ? 2u : 3u);
    if (car) {
      EXPECT_TRUE(Released(car));
      mission->ai_groups.release_list.clear();
      car->Release();
    }
  }
}

// The hunts' questions: VLVP is 1 while a hunter on the player saw him in
// the last two seconds; M7_ZASTAVZKURVENEPOLISE takes the hunt cars and the
// hunters seated in them out of play.
TEST_F(AiCommands, HuntCommandsSeeThePlayerAndTakeTheCarsAway) {
  C_player* player = Person<C_player>(S_vector(-4, 0, 0));
  mission->player = player;
  C_car& car = SeatedCar(S_vector(0, 0.2f, 12));
  members[0]->SitInCar(&car, 0);
  auto hunt = std::make_unique<S_hunt>();
  hunt->target = player;
  hunt->car = &car;
  hunt->members = {members[0], members[1]};
  mission->hunts.hunts.push_back(std::move(hunt));
  struct Case {
    uint32_t seen_at;
    float expected;
  } cases[] = {{9000, 1.0f}, {7000, 0.0f}};
  for (const Case& c : cases) {
    members[1]->perception.memory.entries.clear();
    fixtures::RememberSeen(members[1], player, c.seen_at, mission->time_ms, false);
    C_program& p = Start({}, "DIM_FLT 1\nLET flt[0] = 9\nVLVP 0\nEND\n");
    EXPECT_FLOAT_EQ(p.flt[0], c.expected) << c.seen_at;
  }
  Start({}, "M7_ZASTAVZKURVENEPOLISE\nEND\n");
  EXPECT_EQ(car.mode, kModeHeld);
  EXPECT_FALSE(car.GetFrame()->IsOn());
  EXPECT_EQ(members[0]->mode, kModeHeld);
  EXPECT_NE(members[1]->mode, kModeHeld) << "a hunter on foot stays";
  mission->hunts.hunts.clear();
}

// Without a player VLVP and POLICEITCHFORPLAYER give 0; the taxi passenger
// question answers for a passenger that is not there.
TEST_F(AiCommands, QuestionsWithoutAPlayerAnswerNo) {
  mission->player = nullptr;
  mission->hunts.SetPoliceItch(0);
  C_program& p = Start({}, "DIM_FLT 3\nLET flt[0] = 9\nLET flt[1] = 9\nLET flt[2] = 9\n"
                           "VLVP 0\nPOLICEITCHFORPLAYER 1\nISVALIDTAXIPASSENGER 2\nEND\n");
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(p.flt[i], 0.0f) << i;
}

}  // namespace
