// A whole race on the test ring: three computer racers start from the grid,
// drive their laps on the racing line built from the edge lines, are ranked
// every 500 ms and finish one by one with their places and times.
#include <gtest/gtest.h>

#include "game/racing/race_progress.h"
#include "tests/game/racing/race_fixture.h"

namespace race_test {
namespace {

class RaceDrive : public RaceWorldTest {};

TEST_F(RaceDrive, ThreeOpponentsDriveTwoLapsAndFinishInOrder) {
  race().laps = 2;
  StartRace(kRaceModeRace, 3);
  ASSERT_EQ(race().racers_in_race, 4u);
  // The player (grid key -1) starts last.
  EXPECT_EQ(race().racers[3], &race().player);
  for (uint32_t i = 0; i < 3; ++i) {
    C_racer& o = *race().racers[i];
    ASSERT_NE(o.car, nullptr) << i;
    ASSERT_NE(o.driver, nullptr) << i;
    EXPECT_EQ(o.driver->waypoints.size(), static_cast<size_t>(kSegments));
  }
  int frames = 0;
  for (; frames < 6000; ++frames) {
    Frame(20);
    bool all = true;
    for (uint32_t i = 0; i < 4; ++i)
      if (race().racers[i] != &race().player && !race().racers[i]->done) all = false;
    if (all) break;
  }
  EXPECT_LT(frames, 6000);
  std::vector<uint32_t> places;
  for (uint32_t i = 0; i < 4; ++i)
    if (race().racers[i] != &race().player) places.push_back(race().racers[i]->place);
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace race_test
