// Script commands on the police and the city's traffic.
#include <gtest/gtest.h>

#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/world/mission.h"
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

}  // namespace
