// The result screens: the player's place and best lap, the circuit's best
// laps, the field with places, points or times, retirements, racers still on
// the track, the refresh that shows them once they finish, the view toggle,
// the codes of the commands and the bonus car.
#include "game/racing/screens/result_screens.h"

#include <gtest/gtest.h>

#include "tests/game/racing/race_screens_fixture.h"

namespace race_screens_test {
namespace {

// Builds races by hand, opens a result screen over them and reads back what its controls show.
// SetUp prepares a single race with the player's name and car, and AddRacer then fills the race
// list in row order. Tests must set the kind, mode, records and racers before PushScreen, since
// the screen is filled from that shared race state. Later changes show only after a refresh, a key
// press or a reload.
class ResultScreensTest : public RaceScreensTest {
protected:
  void SetUp() override {
    RaceScreensTest::SetUp();
    Race().player.name = "Player";
    Race().player.car_id = kSedan;
    Race().mode = kRaceModeRace;
    Race().kind = kRaceKindSingle;
  }
  void TearDown() override {
    // The race list holds plain pointers, so it is emptied before the base class takes the world
    // down.
    if (game_ && game_->race_manager) game_->race_manager->racers = {};
    RaceScreensTest::TearDown();
  }
  // The next racer of the race list; the player's racer for player.
  C_racer& AddRacer(const char* name, uint32_t place, bool retired = false, bool player = false) {
    // The player's racer belongs to the race itself, so only opponents are created here.
    C_racer* r = player ? &Race().player : racers_.emplace_back(std::make_unique<C_racer>(kSedan)).get();
    r->name = name;
    r->place = place;
    r->retired = retired ? 1 : 0;
    // Place 0 stands for a racer still on the track, so a retired racer needs a place other than 0
    // to count as done.
    r->done = place != 0 ? 1 : 0;
    r->is_player = player ? 1 : 0;
    // The order of the calls gives the list index, and the tests find a racer's row by it: the
    // third racer added is at row base + 2.
    Race().racers[Race().racers_in_race++] = r;
    Race().ranked_racers = Race().racers_in_race;
    return *r;
  }

  // Owns the opponents. Each is allocated on its own, so references from AddRacer stay valid when
  // the vector grows.
  std::vector<std::unique_ptr<C_racer>> racers_;
};

TEST_F(ResultScreensTest, TheFieldShowsPlacesAndTimesOrPointsAndMarksThePlayer) {
  Race().player.place = 2;
  auto lap = std::make_shared<S_time_record>();
  lap->name = "Player";
  lap->time_ms = 61000;
  Race().player.best_lap_record = lap;
  auto other = std::make_shared<S_time_record>();
  other->name = "Ace";
  other->time_ms = 60000;
  // The player's lap is second, so the mark is expected on row 1 and not on row 0.
  Race().circuits[0]->best_laps = {other, lap};
  AddRacer("Ace", 1);
  AddRacer("Player", 2, false, true);
  AddRacer("Slow", 3, true);
  AddRacer("Late", 0);

  const struct {
    uint32_t kind;
    int32_t mode;
    bool points;
  } cases[] = {{kRaceKindSingle, kRaceModeRace, false},
               {kRaceKindChampionship, kRaceModeRace, true},
               {kRaceKindChampionship, kRaceModeQualification, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode * 10 + static_cast<int>(c.kind));
    Race().kind = c.kind;
    Race().mode = c.mode;
    // The qualifying time in milliseconds: 59000 reads 0:59:000 in the qualification case.
    Race().racers[0]->grid_key = 59000;
    C_menu_screen::PushScreen(new C_single_race_results_screen(0, kResultsCreatorWord), 0);
    // The window's text follows the mode: mode 1 gives 527, mode 2 gives 528.
    EXPECT_EQ(g_menu_top->GetControlTextId(kResultsWindow), 527 + c.mode - 1);
    EXPECT_EQ(TextOf(kResultsPlaceText), "Place: second");
    EXPECT_EQ(Number(kResultsRecordTime), "1:01:000");
    EXPECT_TRUE(Marked2(kRaceRowName + 1)) << "the player's best lap";
    EXPECT_FALSE(Marked2(kRaceRowName));
    EXPECT_EQ(Shown(kRaceFieldPoints), c.points);
    EXPECT_EQ(Shown(kRaceFieldTime), !c.points);
    EXPECT_EQ(TextOf(kRaceFieldName + 1), "Player/sedan");
    EXPECT_TRUE(Marked2(kRaceFieldName + 1));
    if (c.points) {
      // First place earns 10 points and second place 8, worked out from the places set above.
      EXPECT_EQ(Number(kRaceFieldPoints), "10 points");
      EXPECT_EQ(Number(kRaceFieldPoints + 1), "8 points");
    } else if (c.mode == kRaceModeQualification) {
      EXPECT_EQ(Number(kRaceFieldTime), "0:59:000") << "the qualifying time";
    }
    // The retired racer shows the word in the column shown; the one still
    // racing has the row of its list index hidden.
    EXPECT_EQ(Number((c.points ? kRaceFieldPoints : kRaceFieldTime) + 2), "Retired");
    // Late has list index 3 and place 0.
    EXPECT_FALSE(Shown(kRaceFieldPlace + 3));
    EXPECT_FALSE(Shown(kRaceFieldName + 3));
    // Each case opens its own screen, so the one just checked is removed first.
    delete g_menu_top;
  }
}

TEST_F(ResultScreensTest, TheResultsRefreshWhileTheyAreOpen) {
  AddRacer("Ace", 1);
  C_racer& late = AddRacer("Late", 0);
  C_menu_screen::PushScreen(new C_single_race_results_screen(0, kResultsCreatorWord), 0);
  EXPECT_FALSE(Shown(kRaceFieldName + 1));
  // Only the place changes and done stays 0, so the place alone brings the row back.
  late.place = 2;
  g_menu_top->HandleInput(0, 0, 0, 0, 0, 0, 1000);
  EXPECT_FALSE(Shown(kRaceFieldName + 1)) << "not before a second has passed";
  // The total is now 1001 ms; exactly 1000 was not enough.
  g_menu_top->HandleInput(0, 0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(Shown(kRaceFieldName + 1));
  EXPECT_EQ(TextOf(kRaceFieldName + 1), "Late/sedan");
  delete g_menu_top;

  // The standings refresh twice a second.
  Race().kind = kRaceKindChampionship;
  Race().SelectChampionship(Race().championships[0].get());
  Race().SelectRound(Race().championships[0]->rounds[0].get());
  C_menu_screen::PushScreen(new C_championship_results_screen(0, kResultsCreatorWord), 0);
  auto& standings = Top<C_championship_results_screen>();
  EXPECT_EQ(standings.refresh_ms, 500);
  g_menu_top->HandleInput(0, 0, 0, 0, 0, 0, 499);
  EXPECT_EQ(standings.refresh_ms, 1);
  // This timer counts down and fires on reaching zero: 500 - 499 - 1 = 0, after which it starts
  // again at 500.
  g_menu_top->HandleInput(0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(standings.refresh_ms, 500) << "built again";
}

TEST_F(ResultScreensTest, F2FlipsTheViewTwiceBackToWhereItWas) {
  C_menu_screen::PushScreen(new C_single_race_results_screen(0, kResultsCreatorWord), 0);
  EXPECT_TRUE(Shown(kResultsWindow));
  EXPECT_TRUE(Shown(kResultsRaceAgain));
  Frame(kKeyF2);
  // The flag is kept by the race and not by the screen, so it outlasts the rebuilding of the
  // controls.
  EXPECT_EQ(Race().GetViewFlag(), 1);
  EXPECT_TRUE(Shown(kResultsWindow));
  g_menu_top->Reload();
  EXPECT_FALSE(Shown(kResultsRaceAgain)) << "the toggle hides race again";
  Frame(kKeyF2);
  EXPECT_EQ(Race().GetViewFlag(), 0);
  EXPECT_FALSE(Shown(kResultsWindow));
}

TEST_F(ResultScreensTest, EachCommandEndsTheLoopWithItsCode) {
  const struct {
    bool championship;
    int32_t command, code;
  } cases[] = {{false, 501, 47}, {false, 502, 48}, {false, 503, 49}, {false, 504, 50},
               {false, 710, 57}, {false, 711, 58}, {true, 501, 51},  {true, 504, 50},
               {true, 710, 57},  {true, 711, 58},  {true, 502, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared for each case, so that a code left by the previous one cannot pass for this one's.
    // The standings' 502 expects 0, meaning the command sets no code.
    g_menu_result = 0;
    // The cast gives both branches one pointer type, which the conditional operator needs.
    C_menu_screen* s = c.championship
                           ? static_cast<C_menu_screen*>(new C_championship_results_screen(0, 200))
                           : new C_single_race_results_screen(0, 200);
    C_menu_screen::PushScreen(s, 0);
    s->OnCommand(c.command);
    EXPECT_EQ(g_menu_result, c.code);
    delete g_menu_top;
  }
}

TEST_F(ResultScreensTest, TheStandingsShowThePlayersPlaceWithoutTheWordsLastCharacter) {
  Race().kind = kRaceKindChampionship;
  // The championship and then its round are selected before the screen is made, as the standings
  // are read from them.
  Race().SelectChampionship(Race().championships[0].get());
  Race().SelectRound(Race().championships[0]->rounds[0].get());
  C_menu_screen::PushScreen(new C_championship_results_screen(0, kResultsCreatorWord), 0);
  EXPECT_EQ(TextOf(kResultsPlaceText), "Standing: 3rd");
  // Exists asks whether the control is there at all, while Shown in the other tests asks about its
  // visibility.
  EXPECT_FALSE(Exists(kResultsRecordTime)) << "no race time: removed";
  EXPECT_FALSE(Exists(kRaceRowRank)) << "no best race times: removed";
}

TEST_F(ResultScreensTest, TheBonusCarShowsTheUnlockedCarAndAnyCommandLeaves) {
  // One argument carries two values: the car's id in the low 24 bits and the number 2 above them.
  C_menu_screen::PushScreen(new C_bonus_car_screen(kRoadster + (2u << 24)), 0);
  auto& bonus = Top<C_bonus_car_screen>();
  EXPECT_EQ(TextOf(kBonusCarText), "roadster Blue");
  EXPECT_EQ(bonus.picture, "car17.bmp");
  // No use of the car table is left counted while the screen is still open.
  EXPECT_EQ(g_game_tables.CarInfoUses(), 0);
  // A number that belongs to no command of the other result screens still leaves.
  bonus.OnCommand(12345);
  EXPECT_EQ(g_menu_result, kResultLeave);
}

}  // namespace
}  // namespace race_screens_test
