// Script commands on the police and the city's traffic.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/city/traffic_car.h"
#include "game/world/mission.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/game/script/command_fixture.h"

namespace {

using PoliceCommands = fixtures::CommandTest;

// Pedestrians and traffic appear or go together; the city-life flag is set
// while they are hidden.
TEST_F(PoliceCommands, CityTrafficVisibleSwitchesPedestriansAndTraffic) {
  struct Case {
    const char* text;
    uint8_t pedestrians;
    uint8_t traffic_hidden;
    uint8_t city_hidden;
  } cases[] = {{"SETCITYTRAFFICVISIBLE 0\nEND\n", 0, 1, 1},
               {"SETCITYTRAFFICVISIBLE 1\nEND\n", 1, 0, 0},
               {"SETCITYTRAFFICVISIBLE 0\nEND\n", 0, 1, 1},
               {"SETCITYTRAFFICVISIBLE -3\nEND\n", 1, 0, 0}};
  for (const Case& c : cases) {
    RunMission(c.text);
    EXPECT_EQ(g_pedestrians_active, c.pedestrians) << c.text;
    EXPECT_EQ(g_traffic_hidden, c.traffic_hidden) << c.text;
    EXPECT_EQ(g_city_traffic_on, c.city_hidden) << c.text;
  }
}

// The police's own commands run on the vehicles' yard: the player, a guard
// (an AI person) and a car the guard may sit in, both people in the game's
// actor list by their frame names.
class PoliceManagerCommands : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    player = Person<C_player>(S_vector(-3, 0, 0));
    guard = Person<C_enemy>(S_vector(3, 0, 0));
    g_game->AddActor(player, 0);
    g_game->AddActor(guard, 0);
    mission->player = player;
    mission->ticks = kPoliceFirstFrames;
    police().Reset();
  }
  void TearDown() override {
    police().Reset();
    g_game->RemoveActor(player);
    g_game->RemoveActor(guard);
    mission->player = nullptr;
    mission->hunts.SetPoliceItch(0);
    programs_.clear();
    HumanCarTest::TearDown();
  }
  C_police_manager& police() { return *mission->GetPoliceManager(); }
  // Runs the text with the actors in the first act variables.
  C_program& Run(std::initializer_list<C_actor*> acts, const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    p.DimAct(3);
    int32_t i = 0;
    for (C_actor* a : acts) p.SetAct(i++, a);
    EXPECT_EQ(p.CompileText(text), 0) << text;
    p.Restart();
    return p;
  }
  C_car* car = nullptr;
  C_player* player = nullptr;
  C_enemy* guard = nullptr;
  std::vector<std::unique_ptr<C_program>> programs_;
};

// POLICEMANAGER_ON takes the player as the first suspect and keeps its first
// text and variant; the speeds are km/h; ADD finds a person by frame name
// and marks the car he sits in; DEL lets him go.
TEST_F(PoliceManagerCommands, TheManagerIsSwitchedOnAndTakesSuspectsByName) {
  Run({}, "POLICEMANAGER_ON 777, 1\nPOLICEMANAGER_ON 5\nPOLICEMANAGER_SETSPEED 36, 72\nEND\n");
  EXPECT_TRUE(police().IsActive());
  EXPECT_EQ(police().failure_text_id, 777);
  EXPECT_EQ(police().car_variant, 1);
  EXPECT_NEAR(police().speed_limit, 10.0f, 1e-4f);
  EXPECT_NEAR(police().speed_limit_high, 20.0f, 1e-4f);
  ASSERT_EQ(police().suspects.size(), 1u);
  EXPECT_EQ(police().suspects[0]->actor, player);

  guard->SitInCar(car, 0);
  const std::string name = guard->GetFrame()->GetName();
  std::string shouted = name;
  for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  Run({}, ("POLICEMANAGER_ADD \"nobody\"\nPOLICEMANAGER_ADD \"" + shouted + "\"\nEND\n").c_str());
  ASSERT_NE(police().FindSuspect(guard), nullptr);
  EXPECT_EQ(police().FindSuspect(guard)->car, car);
  EXPECT_EQ(car->traffic.police_suspect, 1);
  EXPECT_EQ(police().suspects.size(), 2u);
  Run({}, ("POLICEMANAGER_DEL \"" + name + "\"\nEND\n").c_str());
  EXPECT_EQ(police().FindSuspect(guard), nullptr);
  EXPECT_EQ(car->traffic.police_suspect, 0);
}

// The queries: GET_PM_STATE's bit number (above 12 it stands for 12), the
// fire time, the pursuit, the units, and whether the police itch for the
// player; a car is no person (the result cleared, HUMANSTATE's kept).
TEST_F(PoliceManagerCommands, TheQueriesAnswerForThePersonInTheVariable) {
  police().SetActive(true, 0, false);
  police().ReportShooting(player);
  police().ForceArrest(player, true, true);
  const char* text =
      "DIM_FLT 7\nLET flt[6] = 9\nGET_PM_STATE 0, 0, 1\nGET_PM_STATE 0, 1, 14\n"
      "GET_PM_FIRETIME 0, 2\nGET_PM_HUMANSTATE 0, 3\nPOLICEITCHFORPLAYER 4\n"
      "GET_PM_NUMPREDATORS 0, 5\nGET_PM_HUMANSTATE 1, 6\nEND\n";
  C_actor unit;
  struct Case {
    const char* what;
    bool followed, incognito, arrest;
    float expected[7];
  };
  const Case cases[] = {
      {"nobody after him", false, false, false, {1, 0, 5000, 0, 0, 0, 9}},
      {"an arrest under way", false, false, true, {1, 0, 5000, 0, 1, 0, 9}},
      {"followed", true, false, false, {1, 0, 5000, 3, 1, 1, 9}},
      {"followed, lost", true, true, false, {1, 0, 5000, 3, 0, 1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S_police_suspect& s = *police().FindSuspect(player);
    s.pursuers.clear();
    if (c.followed) police().AddPursuer(player, &unit);
    s.pursuit_state = c.followed ? 3 : 0;
    s.incognito = c.incognito;
    mission->hunts.SetPoliceItch(c.arrest);
    C_program& p = Run({player, car}, text);
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(p.flt[i], c.expected[i]) << "flt[" << i << "]";
  }
  EXPECT_TRUE(police().IsEscapeCountdownArmed(player)) << "FORCEARREST's arm flag";
  Run({player}, "POLICEMANAGER_FORCEARREST 0, 0\nEND\n");
  EXPECT_EQ(police().GetSuspectState(player) & kOffenceForced, 0u);
}

// The hunts' police cars drive at the factor's share of their speed: the
// factor is held to 0..1, and a variable past the float array reads 0.
TEST_F(PoliceManagerCommands, PoliceSpeedFactorIsHeldToZeroToOne) {
  struct Case {
    const char* text;
    float expected;
  } cases[] = {{"POLICE_SPEED_FACTOR 0.25\nEND\n", 0.25f},
               {"POLICE_SPEED_FACTOR 2\nEND\n", 1.0f},
               {"POLICE_SPEED_FACTOR -1\nEND\n", 0.0f},
               {"DIM_FLT 2\nLET flt[1] = 0.5\nPOLICE_SPEED_FACTOR flt[1]\nEND\n", 0.5f},
               {"DIM_FLT 2\nPOLICE_SPEED_FACTOR 0.7\nPOLICE_SPEED_FACTOR flt[9]\nEND\n", 0.0f}};
  for (const Case& c : cases) {
    Run({}, c.text);
    EXPECT_FLOAT_EQ(mission->hunts.speed_factor, c.expected) << c.text;
  }
  mission->hunts.speed_factor = 1.0f;
}

}  // namespace
