// Taxi passengers: the passenger's script filled in from the data file's
// text with only the conversions its fixed arguments allow, the time limit
// and fare of a route, the taxi models, and the switch that stops the waving.
#include <gtest/gtest.h>

#include "game/city/pedestrians.h"
#include "game/city/taxi_passengers.h"
#include "game/city/traffic_person.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "tests/game/human/human_car_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

TEST(TaxiScript, OnlyConversionsThatFitTheirArgumentsAreFilledIn) {
  const S_taxi_fare fare{120, 400};
  const std::string long_name(300, 'x');
  struct S_case {
    const char* format;
    const std::string* name;
    bool ok;
    std::string text;
  } cases[] = {
      {"GOTO %s; SAY %s; TIME %d; PAY %d/%i; %u %d %d %d", nullptr, true,
       "GOTO taxi_point3; SAY taxi_point3; TIME 120; PAY 400/400; 12 0 0 120"},
      {"[%-12s] %s %5d%% done", nullptr, true, "[taxi_point3 ] taxi_point3   120% done"},
      {"%s %s %s", nullptr, false, ""},               // a name where a number goes
      {"%d", nullptr, false, ""},                     // a number where a name goes
      {"%s %s %n", nullptr, false, ""},               // writes through its argument
      {"%s %s %x", nullptr, false, ""},               // not a conversion it takes
      {"%s %s %.5d", nullptr, false, ""},             // no precision
      {"%s %s %*d", nullptr, false, ""},              // no width from the arguments
      {"%s %s %d %d %d %d %d %d %d %d", nullptr, false, ""},  // a tenth
      {"ends in %", nullptr, false, ""},
      {"%s and %s", &long_name, true, long_name + " and " + long_name},
      {"no conversion at all", nullptr, true, "no conversion at all"},
  };
  for (const S_case& c : cases) {
    std::string out = "old";
    const std::string name = c.name ? *c.name : "taxi_point3";
    EXPECT_EQ(FormatTaxiScript(c.format, name, fare, out), c.ok) << c.format;
    EXPECT_EQ(out, c.text) << c.format;
  }
}

TEST(TaxiScript, TheTimeLimitAndFareFollowTheRoute) {
  struct S_case {
    float route_m;
    int32_t time_s, fare;
  } cases[] = {
      {999.5f, 120, 200},   // 20 + 72 s: one whole minute, plus one
      {1000.0f, 120, 400},  // the route nothing found counts as 1000 m
      {0.0f, 60, 200},
      {5000.0f, 420, 1200},  // 20 + 362 s: six minutes, plus one
  };
  for (const S_case& c : cases) {
    const S_taxi_fare f = TaxiFareFor(c.route_m);
    EXPECT_EQ(f.time_s, c.time_s) << c.route_m;
    EXPECT_EQ(f.fare, c.fare) << c.route_m;
  }
  EXPECT_TRUE(IsTaxiModelName("TAXI"));
  EXPECT_TRUE(IsTaxiModelName("BlackDragon"));
  EXPECT_FALSE(IsTaxiModelName("sedan00"));
  EXPECT_FALSE(IsTaxiModelName(nullptr));
}

class TaxiWaving : public fixtures::WorldTest {
protected:
  void TearDown() override {
    for (auto& p : people) RemovePedestrianFromList(p.get());
    people.clear();
    g_taxi_driver_enabled = 0;
    WorldTest::TearDown();
  }
  C_pedestrian& Waver() {
    people.push_back(std::make_unique<C_pedestrian>());
    C_pedestrian& p = *people.back();
    p.owner = &population;
    p.active = 1;
    p.hailing_taxi = 1;
    AddPedestrianToList(&p);
    return p;
  }
  C_traffic_person population;
  std::vector<std::unique_ptr<C_pedestrian>> people;
};

TEST_F(TaxiWaving, SwitchingTheTaxiDriverOffStopsTheWavingOnlyWhenItWasOn) {
  C_pedestrian& a = Waver();
  C_pedestrian& b = Waver();
  SetTaxiDriverEnabled(false);  // off already: nothing
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 2);
  SetTaxiDriverEnabled(true);
  EXPECT_EQ(g_taxi_driver_enabled, 1);
  SetTaxiDriverEnabled(false);
  EXPECT_EQ(a.hailing_taxi + b.hailing_taxi, 0);
  // Without a player in a taxi a waving pedestrian stops at its next update.
  C_pedestrian& c = Waver();
  c.StartTaxiRide(16);
  EXPECT_EQ(c.hailing_taxi, 0);
}

}  // namespace

namespace {

// The player at the wheel of a taxi on the vehicles' yard, with pedestrians
// placed ahead of it and one taxi point.
class TaxiHail : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    car->name = "Taxi";
    player = Person<C_player>(S_vector(-3, 0, 0));
    mission->player = player;
    player->SitInCar(car, 0);
    car->vehicle.motion.speed = 5.0f;
    mission->taxi_points = {AddFrame(Y3DFRAME_DUMMY, "taxi_point1")};
    CheckTaxiCar(car);
    ahead = car->GetFrame()->GetWorldDir();
    ahead.y = 0.0f;
    ahead.Normalize();
  }
  void TearDown() override {
    for (auto& p : people) RemovePedestrianFromList(p.get());
    people.clear();
    mission->taxi_points.clear();
    mission->player = nullptr;
    g_in_taxi = 0;
    HumanCarTest::TearDown();
  }
  // A walking pedestrian on the pavement, that far from the car and that
  // many radians off its heading.
  C_pedestrian& Walker(float distance, float angle, uint8_t role = kPedestrianOrdinary) {
    people.push_back(std::make_unique<C_pedestrian>());
    C_pedestrian& p = *people.back();
    S_vector to = ahead;
    RotateYFlat(to, angle);
    const S_vector at = car->GetFrame()->GetWorldPos() + to * distance;
    p.model = AddFrame(Y3DFRAME_MODEL, "p_traff_elem");
    SetFramePos(p.model, at);
    p.model->Update();
    p.pos = at;
    p.owner = &population;
    p.active = 1;
    p.opacity = 1.0f;
    p.on_pavement = 1;
    p.role = role;
    p.anim_state = kPedestrianAnimWalk;
    AddPedestrianToList(&p);
    return p;
  }

  C_car* car = nullptr;
  C_player* player = nullptr;
  S_vector ahead{0, 0, 1};
  C_traffic_person population;
  std::vector<std::unique_ptr<C_pedestrian>> people;
};

TEST_F(TaxiHail, APedestrianAheadBetweenTwentyAndNinetyMetresWaves) {
  ASSERT_EQ(g_in_taxi, 1);
  struct S_case {
    float distance, angle;
    uint8_t role;
    bool waves;
  } cases[] = {
      {20.1f, 0.6f, kPedestrianOrdinary, true},   // 34 degrees off
      {20.0f, 0.0f, kPedestrianOrdinary, false},  // exactly 20 m
      {90.0f, 0.0f, kPedestrianOrdinary, false},  // exactly 90 m
      {50.0f, 0.65f, kPedestrianOrdinary, false},  // 37 degrees off
      {50.0f, 0.0f, kPedestrianPolice, false},
  };
  for (const S_case& c : cases) {
    C_pedestrian& p = Walker(c.distance, c.angle, c.role);
    ChooseTaxiHail();
    EXPECT_EQ(p.hailing_taxi != 0, c.waves) << c.distance << " " << c.angle;
    // Each choice waits 500 to 2072 ms, 4 s more after a hail.
    EXPECT_GE(g_taxi_hail_timer, c.waves ? 4500 : 500);
    p.hailing_taxi = 0;
    RemovePedestrianFromList(&p);
  }
  // With two waving already, the choice only waits 4 s longer.
  Walker(30.0f, 0.0f).hailing_taxi = 1;
  Walker(40.0f, 0.0f).hailing_taxi = 1;
  C_pedestrian& third = Walker(50.0f, 0.0f);
  ChooseTaxiHail();
  EXPECT_EQ(third.hailing_taxi, 0);
  EXPECT_GE(g_taxi_hail_timer, 4500);
  // Out of the taxi no choice is made.
  CheckTaxiCar(nullptr);
  EXPECT_EQ(g_in_taxi, 0);
}

}  // namespace
