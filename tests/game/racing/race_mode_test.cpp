// The racing menu loop and the race missions it runs, on the shell's doubles:
// each code of the menu sets up its race, the race runs until the player is
// done, its replay is written and plays back from the menu's replay entry.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/racing/race_manager.h"
#include "game/racing/race_replay.h"
#include "game/shell/shell_services.h"
#include "tests/game/racing/race_shell_fixture.h"

namespace {

class RaceModeTest : public RaceShellTest {
public:
  void SetUp() override {
    RaceShellTest::SetUp();
    WriteCircuits({"race01"}, 2);
    g_game->race_manager = std::make_unique<C_race_manager>();
    race().SelectCircuit(race().circuits[0].get());
    race().kind = kRaceKindSingle;
    race().player.car_id = 1;
    race().CreateOpponents(-1);
    // The player is done after the second frame of every run.
    shell_.on_tick = [this](int tick) {
      if (g_game->race_manager && tick % 2 == 0) race().player.done = 1;
    };
    shell_.log.clear();
  }
  size_t Count(const std::string& line) const {
    return static_cast<size_t>(std::count(shell_.log.begin(), shell_.log.end(), line));
  }
};

TEST_F(RaceModeTest, EachMenuCodeRunsItsRaceAndAReplayPlaysTheRecordedFrames) {
  Feed("frame ms=30\nframe ms=55\nframe ms=30\n");
  shell_.menu_answers["racing"] = {kRaceMenuPractice};
  shell_.menu_answers["singleracesecond"] = {kRaceMenuReplay, 39};
  RunRaceMenu();

  EXPECT_EQ(Count("C_game::LoadMission race01"), 2u);  // the practice, then its replay
  EXPECT_EQ(Count("C_collision_world::LoadTree missions\\race01\\tree.klz"), 2u);
  EXPECT_EQ(Count("C_game::LoadMission 00menu"), 2u);
  // Only the two race missions are set up for the race: the menu room
  // between them holds no racers.
  size_t set_ups = 0;
  for (const std::string& l : debug_log::Lines())
    if (l.rfind("RaceInit: racing lines", 0) == 0) ++set_ups;
  EXPECT_EQ(set_ups, 2u);
  EXPECT_EQ(Count("RunMenu singleracesecond 1"), 2u);
  EXPECT_EQ(race().kind, kRaceKindReplay);
  // The replay's set-up brought back the practice's laps, mode and field;
  // the practice's end gave its laps back and stopped the playback.
  EXPECT_TRUE(debug_log::Contains("RunRaceMenu: code 45, mode 1, 99 laps"));
  EXPECT_EQ(race().mode, kRaceModePractice);
  EXPECT_EQ(race().laps, 3u);
  EXPECT_EQ(race().replay_playback, 0);
  EXPECT_EQ(race().GetOpponentCount(), 2u);
  // The practice ran two frames (the first after the timer's reset); its
  // replay, whose race set-up starts the player anew, ran two as well: the
  // first with the recorded time, the second past the recording (a frame's
  // word is stored at the next frame, so the last one is never kept).
  std::vector<std::string> ticks;
  for (const std::string& l : shell_.log)
    if (l.rfind("C_game::Tick ", 0) == 0) ticks.push_back(l);
  EXPECT_EQ(ticks,
            (std::vector<std::string>{"C_game::Tick 1", "C_game::Tick 30", "C_game::Tick 1",
                                      "C_game::Tick 0"}));
}

TEST_F(RaceModeTest, QualificationForcesItsLapsAndLeavingOrAMissingMissionEndsTheMenu) {
  struct Case {
    std::vector<int32_t> answers;
    bool mission_fails;
    int32_t mode;
    uint32_t laps;
    size_t races;
  } cases[] = {
      {{kRaceMenuQualification}, false, kRaceModeQualification, kQualificationLaps, 1},
      {{kRaceMenuRace}, true, kRaceModeRace, 3, 0},
      {{kRaceMenuLeave}, false, kRaceModeNone, 3, 0},
      {{39}, false, kRaceModeNone, 3, 0},
  };
  for (const Case& c : cases) {
    race().mode = kRaceModeNone;
    race().laps = 3;
    race().player.done = 0;
    shell_.log.clear();
    shell_.failing_missions.clear();
    if (c.mission_fails) shell_.failing_missions.insert("race01");
    shell_.menu_answers["racing"] = {c.answers.begin(), c.answers.end()};
    RunRaceMenu();
    EXPECT_EQ(race().mode, c.mode);
    EXPECT_EQ(race().laps, c.laps);
    EXPECT_EQ(Count("C_mission::GameInit"), c.races + (c.mission_fails || c.races ? 1 : 0));
    EXPECT_EQ(race().saved_laps, 3u);
  }
}

}  // namespace

namespace {

// The input ends (the window closes) while the player still races: the race
// loop ends as every frame loop does, rather than running on for good.
TEST_F(RaceModeTest, AClosedWindowEndsTheRaceLoop) {
  shell_.on_tick = nullptr;
  Feed("frame ms=30\nframe ms=30\nquit\n");
  C_shell_services& s = Shell();
  ASSERT_EQ(s.LoadMission("race01", 0, 1), 0);
  s.MissionGameInit();
  race().player.done = 0;
  RunRaceLoop();
  s.MissionGameDone();
  EXPECT_EQ(race().player.done, 0);
  EXPECT_EQ(Count("C_game::Tick 30"), 1u);  // the frames the input had
}

}  // namespace
