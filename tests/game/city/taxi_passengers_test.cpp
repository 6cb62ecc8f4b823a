// Taxi passengers: the passenger's script filled in from the data file's
// text with only the conversions its fixed arguments allow, the time limit
// and fare of a route, the taxi models, and the switch that stops the waving.
#include <gtest/gtest.h>

#include "game/city/pedestrians.h"
#include "game/city/taxi_passengers.h"
#include "game/city/traffic_person.h"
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
