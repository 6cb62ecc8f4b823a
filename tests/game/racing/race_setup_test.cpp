// A race mission's set-up and clean-up on the test ring: the race list of
// each mode (the player behind the script race's first five), every racer
// on the grid, the player's view and the HUD, the racing lines built and
// then read back, the script race's first racer dropping out at the start,
// and the clean-up.
#include <gtest/gtest.h>

#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/ui/hud.h"
#include "tests/game/racing/race_fixture.h"
#include "tests/support/car_model.h"

namespace race_test {
namespace {

class RaceSetup : public RaceWorldTest {};

TEST_F(RaceSetup, TheRaceListOfEachMode) {
  BuildCircuit();
  race().CreateOpponents(6);
  const struct {
    int32_t mode;
    uint8_t script;
    uint32_t in_race, ranked;
    int player_at;
  } cases[] = {
      {kRaceModePractice, 0, 1, 1, 0},
      {kRaceModeQualification, 0, 1, 7, 0},
      {kRaceModeRace, 0, 7, 7, 6},  // a grid key of -1 starts last
      {kRaceModeRace, 1, 7, 7, 5},  // behind the opponents with keys 0 to 4
  };
  for (const auto& c : cases) {
    race().mode = c.mode;
    race().script_race = c.script;
    race().player.grid_key = -1;
    race().SetupRacers();
    EXPECT_EQ(race().racers_in_race, c.in_race) << c.mode;
    EXPECT_EQ(race().ranked_racers, c.ranked) << c.mode;
    ASSERT_EQ(race().racers[static_cast<size_t>(c.player_at)], &race().player) << c.mode;
    for (uint32_t i = 0; i < c.in_race; ++i) {
      const C_racer& r = *race().racers[i];
      EXPECT_EQ(r.position, static_cast<int32_t>(i) + 1);
      EXPECT_EQ(r.race_segment, GetFirstSegment(*race().circuit));
      EXPECT_EQ(r.start_lane, 1);
      EXPECT_EQ(r.laps, 0);
      EXPECT_EQ(r.done, 0);
      EXPECT_EQ(r.place, 0u);
    }
    for (uint32_t i = c.in_race; i < kMaxRacers; ++i) EXPECT_EQ(race().racers[i], nullptr);
  }
  EXPECT_EQ(race().player.grid_key, 5);
}

TEST_F(RaceSetup, TheRaceSetUpPutsEveryoneOnTheGridAndTheCleanUpTakesItAllAway) {
  race().car_damage = 0;
  StartRace(kRaceModeRace, 3);
  C_racer& p = race().player;
  EXPECT_EQ(race().circuit->race_path.size(), static_cast<size_t>(kSegments));
  EXPECT_EQ(race().circuit->edge_points_a.size(), static_cast<size_t>(kSegments));
  EXPECT_FALSE(race().lap_rows[0].empty());
  EXPECT_EQ(race().countdown_period, 500u);
  EXPECT_EQ(race().speed_adjust_period, 2000u);
  // Every racer on its own mark with its car; the damage switch is off.
  for (uint32_t i = 0; i < 4; ++i) {
    C_racer& r = *race().racers[i];
    ASSERT_NE(r.car, nullptr) << i;
    EXPECT_EQ(r.GetId(), static_cast<int32_t>(i));
    EXPECT_EQ(r.car->race.map_marks, 1);
    EXPECT_NE(r.car->drive.forced_detail_off & 0x4000u, 0u);
  }
  // The player drives, the camera follows the car, the HUD shows the race.
  EXPECT_EQ(mission->player, p.player);
  EXPECT_EQ(mission->GetCamera()->links.car, p.car);
  EXPECT_TRUE(g_hud.IsShown(kHudRadar | kHudRaceTexts));
  EXPECT_FALSE(g_hud.IsShown(kHudCrosshair));
  EXPECT_FALSE(g_hud.IsShown(kHudCarDamage));
  EXPECT_EQ(g_hud.race.path[0].points.size() > 0, true);

  race().RaceDone();
  set_up_ = false;
  EXPECT_TRUE(race().circuit->race_path.empty());
  EXPECT_TRUE(race().circuit->edge_points_a.empty());
  EXPECT_TRUE(race().lap_rows[0].empty());
  EXPECT_EQ(p.car, nullptr);
  EXPECT_EQ(p.driver_frame, nullptr);
  EXPECT_EQ(race().racers[0]->driver, nullptr);
  EXPECT_TRUE(files_.Exists("system\\ddsegment0.sav"));
  // A mission without the ring (the menu mission between two races) is set
  // up and cleaned up with the manager too: the learnt lines stay as saved.
  std::vector<uint8_t> learnt, after;
  ASSERT_TRUE(files_.ReadAll("system\\ddsegment0.sav", learnt));
  race().RaceDone();
  ASSERT_TRUE(files_.ReadAll("system\\ddsegment0.sav", after));
  EXPECT_EQ(after, learnt);
  // The next run of the mission reads the racing lines back.
  race().RaceInit();
  set_up_ = true;
  EXPECT_FALSE(race().lap_rows[0].empty());
  EXPECT_NE(race().player.car, nullptr);
}

TEST_F(RaceSetup, TheScriptRacesFirstRacerDropsOutAtTheStart) {
  // Its first opponent drives car 43: the test car in every row up to it.
  fixtures::InstallCarTables("testcar", 43, "walker", 62);
  race().script_race = 1;
  race().start_screen_shown = 1;  // the damage screen was shown already
  StartRace(kRaceModeRace, 2);
  C_racer* first = race().racers[0];
  ASSERT_NE(first, &race().player);
  EXPECT_EQ(first->car_id, 43u);
  ASSERT_NE(first->driver, nullptr);
  for (int t = 0; t < 3600 && !race().race_started; t += 20) race().Update(20);
  ASSERT_TRUE(race().race_started);
  EXPECT_EQ(first->retired, 1);
  EXPECT_EQ(first->driver, nullptr);
  EXPECT_EQ(first->place, 3u);  // the last place
  EXPECT_EQ(race().racers[2], first);
  EXPECT_EQ(first->car->race.map_marks, 0);
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

// Under AddressSanitizer: a racer's car that goes in mid-race leaves nothing
// behind in the race, and the race goes on.
TEST_F(RaceSetup, ACarThatGoesAwayLeavesNoPointerInTheRace) {
  StartRace(kRaceModeRace, 2);
  C_racer& gone = *race().racers[0];
  C_racer& other = *race().racers[1];
  C_car* car = gone.car;
  ASSERT_NE(car, nullptr);
  other.pass_target = car;
  other.driver->obstacle = car;
  mission->ForgetActor(car, false);
  mission->RemoveActor(car);
  car->GameDone();
  car->Release();
  EXPECT_EQ(gone.car, nullptr);
  EXPECT_EQ(gone.car_frame, nullptr);
  EXPECT_EQ(other.pass_target, nullptr);
  EXPECT_EQ(other.driver->obstacle, nullptr);
  EXPECT_EQ(gone.driver->car, nullptr);
  Frames(300);
  EXPECT_EQ(race().race_started, 1u);
}

}  // namespace
}  // namespace race_test
