// Script commands on the police and the city's traffic.
#include <gtest/gtest.h>

#include "game/city/pedestrians.h"
#include "game/world/mission.h"
#include "tests/game/script/command_fixture.h"

namespace {

using PoliceCommands = fixtures::CommandTest;

// Pedestrians follow the argument; the city-traffic switch is its opposite.
TEST_F(PoliceCommands, CityTrafficVisibleSwitchesPedestriansAndTraffic) {
  struct Case {
    const char* text;
    uint8_t pedestrians;
    uint8_t traffic_on;
  } cases[] = {{"SETCITYTRAFFICVISIBLE 1\nEND\n", 1, 0},
               {"SETCITYTRAFFICVISIBLE 0\nEND\n", 0, 1},
               {"SETCITYTRAFFICVISIBLE -3\nEND\n", 1, 0}};
  for (const Case& c : cases) {
    RunMission(c.text);
    EXPECT_EQ(g_pedestrians_active, c.pedestrians) << c.text;
    EXPECT_EQ(g_city_traffic_on, c.traffic_on) << c.text;
  }
}

}  // namespace
