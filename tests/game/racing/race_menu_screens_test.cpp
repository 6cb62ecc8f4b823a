// The racing menus: the codes they end the loop with, what each screen sets
// in the race manager (kind, circuit, laps, mirror, difficulty and damage,
// opponents, championship and round), what they offer by the tables' states
// and the stacks a race hands back to the menu.
#include <gtest/gtest.h>

#include "game/racing/race_menus.h"
#include "game/racing/screens/car_choice_screens.h"
#include "game/racing/screens/championship_screens.h"
#include "game/racing/screens/racing_menu_screens.h"
#include "game/racing/screens/single_race_screens.h"
#include "platform/input_script.h"
#include "tests/game/racing/race_screens_fixture.h"

namespace race_screens_test {
namespace {

// The fixture adds helpers only; each test builds the screens it needs on the menu stack and
// checks both the race manager and the screen on top.
class RaceMenuTest : public RaceScreensTest {
protected:
  // Goes in through the racing menu's own command, so the race kind is set as it is in play. The
  // menu stack owns the screen returned, and the reference is good only while that screen stays on
  // it.
  C_single_race_screen& OpenSingleRace() {
    C_menu_screen::PushScreen(new C_racing_menu_screen, 0);
    g_menu_top->OnCommand(kRacingSingleRace);
    return Top<C_single_race_screen>();
  }
  // A record of a best lap or race time.
  static TimeRecordPtr Record(const std::string& name, uint32_t ms) {
    // Every record gets the same car, so a test can tell rows apart by name and time alone.
    auto r = std::make_shared<S_time_record>();
    r->name = name;
    r->time_ms = ms;
    r->car_id = kSedan;
    return r;
  }
};

TEST_F(RaceMenuTest, TheRacingMenuChoosesTheKindOrLeaves) {
  const struct {
    int32_t command;
    uint32_t kind;
    const char* pushed;
    int32_t code;
  } cases[] = {
      {kRacingSingleRace, kRaceKindSingle, "singlerace", 0},
      {kRacingChampionship, kRaceKindChampionship, "championship", 0},
      {kRacingLeave, 0, nullptr, 46},
      {kRacingBack, 0, nullptr, 39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Both values outlive a pass and have to be cleared. A command that leaves must then keep kind
    // 0, and one that opens a screen must keep result 0.
    Race().kind = 0;
    g_menu_result = 0;
    // The loop at the end of the pass deletes the top screen until none is left. It relies on a
    // screen's deletion moving g_menu_top to the screen below.
    C_menu_screen::PushScreen(new C_racing_menu_screen, 0);
    g_menu_top->OnCommand(c.command);
    EXPECT_EQ(Race().kind, c.kind);
    if (c.pushed) EXPECT_STREQ(g_menu_top->GetName(), c.pushed);
    EXPECT_EQ(g_menu_result, c.code);
    while (g_menu_top) delete g_menu_top;
  }
}

TEST_F(RaceMenuTest, TheSingleRaceSetsLapsAndMirrorAndStartsOnlyWhenReady) {
  C_single_race_screen& single = OpenSingleRace();
  EXPECT_EQ(single.picture, "circuit0.bmp");
  EXPECT_EQ(TextOf(kRaceScreenCircuitName), "Yard");
  EXPECT_EQ(TextOf(kRaceScreenCarName), "No car") << "no car: the layout's text stays";
  EXPECT_FALSE(single.IsControlEnabled(kSingleRaceStart));
  EXPECT_FALSE(single.IsControlEnabled(kSingleRaceUnused));
  EXPECT_EQ(single.GetControlInt(kSingleRaceLaps), 3);

  // The counter holds 1..99 and gives the manager its value.
  single.SetFocusExact(kSingleRaceLaps);
  // One below the upper limit, then two frames of the same key: the first can reach 99 and the
  // second must not pass it. The lower end is tried the same way, from 2 down to 1.
  single.SetControlInt(kSingleRaceLaps, 98);
  Frame(28);
  Frame(28);
  EXPECT_EQ(Race().laps, 99u);
  single.SetControlInt(kSingleRaceLaps, 2);
  Frame(12);
  Frame(12);
  EXPECT_EQ(Race().laps, 1u);

  // The focus decides which control gets the key: code 28 raised the counter above and switches
  // the mirror here.
  single.SetFocusExact(kSingleRaceMirror);
  Frame(28);
  EXPECT_EQ(Race().mirror, 1);

  // Ready with a car, a circuit and opponents; the circuit's choice keeps
  // the opponents the car brought.
  Race().player.car_id = kSedan;
  // The car was set by hand rather than on its screen, so the opponents have to be created by hand
  // too.
  Race().CreateOpponents(-1);
  Press(kSingleRaceCircuit);
  EXPECT_TRUE(g_menu_top->IsControlEnabled(kRaceListFirstRow));
  EXPECT_FALSE(g_menu_top->IsControlEnabled(kRaceListFirstRow + 1)) << "the harbour is locked";
  EXPECT_EQ(TextOf(kRaceListFirstRow + 1), "Harbour");
  // The circuit table changes under an open screen, whose rows follow it only after the Reload.
  // Without that the second row would stay disabled for the press below.
  Race().circuits[1]->state = kRaceStateOpen;
  g_menu_top->Reload();
  // This key moves to the second row, and the picture follows the row before anything is chosen.
  Frame(208);
  EXPECT_EQ(Top<C_circuit_select_screen>().picture, "circuit1.bmp");
  Press(kRaceListFirstRow + 1);
  // Comparing addresses shows that it is the same screen and not a new one, so the reference taken
  // at the start still holds for the checks below.
  ASSERT_EQ(g_menu_top, &single) << "choosing closes the circuit screen at once";
  EXPECT_EQ(Race().GetCircuitIndex(), 1);
  EXPECT_EQ(single.picture, "circuit1.bmp");
  EXPECT_EQ(TextOf(kRaceScreenCircuitName), "Harbour");
  EXPECT_EQ(Race().GetOpponentCount(), 2u);
  EXPECT_TRUE(single.IsControlEnabled(kSingleRaceStart));
  Race().DeleteOpponents();
  // Going into the options and back, with nothing accepted, makes the single race screen look at
  // the opponents again.
  Press(kSingleRaceOptions);
  Press(kRaceOptionsCancel);
  EXPECT_FALSE(single.IsControlEnabled(kSingleRaceStart)) << "no opponents";
}

TEST_F(RaceMenuTest, TheDifficultyCyclesAndOnlyAcceptingKeepsIt) {
  C_menu_screen::PushScreen(new C_race_options_screen, 0);
  auto& options = Top<C_race_options_screen>();
  std::vector<int32_t> texts;
  for (int i = 0; i < 5; ++i) {
    // The text is read before the command, so the first entry belongs to the starting difficulty.
    // The id is 495 plus the difficulty: 2 gives 497, and after 4 (499) comes 0 (495).
    texts.push_back(options.GetControlTextId(kRaceOptionsDifficulty));
    options.OnCommand(kRaceOptionsDifficulty);
  }
  EXPECT_EQ(texts, (std::vector<int32_t>{497, 498, 499, 495, 496}));  // 2, 3, 4, 0, 1
  EXPECT_TRUE(options.GetControlBool(kRaceOptionsDamage));
  options.SetControlBool(kRaceOptionsDamage, false);
  options.OnCommand(kRaceOptionsCancel);
  EXPECT_EQ(Race().difficulty, 2u);
  // The box was cleared on the screen only; cancelling leaves the manager's damage on.
  EXPECT_EQ(Race().car_damage, 1);
  delete g_menu_top;

  // A new screen starts from the manager's values again, so one step takes the difficulty from 2
  // to 3, and accepting writes it back.
  C_menu_screen::PushScreen(new C_race_options_screen, 0);
  g_menu_top->OnCommand(kRaceOptionsDifficulty);
  g_menu_top->SetControlBool(kRaceOptionsDamage, false);
  g_menu_top->OnCommand(kRaceOptionsAccept);
  EXPECT_EQ(Race().difficulty, 3u);
  EXPECT_EQ(Race().car_damage, 0);
}

TEST_F(RaceMenuTest, TheStartShowsTheBestLapsAndTheFieldAndEndsWithTheRunsCode) {
  Race().kind = kRaceKindSingle;
  Race().player.name = "Player";
  Race().player.car_id = kSedan;
  Race().CreateOpponents(-1);
  {
    C_menu_screen::PushScreen(new C_single_race_start_screen, 0);
    EXPECT_FALSE(Shown(kRaceRowRank)) << "no best laps: the row is hidden";
    EXPECT_FALSE(Shown(kRaceRowName));
    EXPECT_EQ(g_menu_top->GetControlTextId(kRaceStartDamage), kTextDamageShownOn);
    EXPECT_EQ(TextOf(kRaceFieldName), "Player/sedan");
    // Rows count from 0 with the player first, so row 2 is place 3 and holds opponents[1]. Three
    // racers fill rows 0 to 2, and row 3 must not exist.
    EXPECT_EQ(Number(kRaceFieldPlace + 2), "3.");
    EXPECT_EQ(TextOf(kRaceFieldName + 2), Race().opponents[1]->name + "/sedan");
    EXPECT_FALSE(Exists(kRaceFieldPlace + 3));
    delete g_menu_top;
  }
  auto& laps = Race().circuits[0]->best_laps;
  // Assigned directly, so the records must already be in order, fastest first. They are in place
  // before the second screen is built, as its rows come from them.
  laps = {Record("Ace", 61000), Record("Player", 62500), Record("Ace", 63000)};
  C_menu_screen::PushScreen(new C_single_race_start_screen, 0);
  EXPECT_EQ(Number(kRaceRowRank + 1), "2.");
  EXPECT_EQ(TextOf(kRaceRowName + 1), "Player/sedan");
  // 62500 ms is 1 minute, 2 seconds and 500 ms.
  EXPECT_EQ(Number(kRaceRowTime + 1), "1:02:500");
  // The three records share a car, so only the player's name can set this row apart from the ones
  // by Ace.
  EXPECT_TRUE(Marked2(kRaceRowName + 1));
  EXPECT_FALSE(Marked2(kRaceRowName + 2));
  EXPECT_FALSE(Exists(kRaceRowRank + 3));
  const struct {
    int32_t command, code;
  } starts[] = {{451, 42}, {452, 43}, {453, 44}, {454, 45}};
  for (const auto& s : starts) {
    // Cleared each time, so that a code left by the command before can't pass for this one's.
    g_menu_result = 0;
    g_menu_top->OnCommand(s.command);
    EXPECT_EQ(g_menu_result, s.code);
  }
}

TEST_F(RaceMenuTest, TheOpponentsGetACarForEachSlotOfTheCircuit) {
  Race().player.car_id = kSedan;
  Race().CreateOpponents(-1);
  C_menu_screen::PushScreen(new C_opponent_select_screen, 0);
  auto& opponents = Top<C_opponent_select_screen>();
  EXPECT_EQ(opponents.count, 2u);
  EXPECT_EQ(TextOf(kRaceListFirstRow + 1), "sedan");
  EXPECT_FALSE(Exists(kRaceListFirstRow + 2));
  Press(kRaceListFirstRow + 1);
  Press(kCarChoiceFirstRow + 3);
  Press(kCarChoiceFirstRow);
  Press(kCarChoiceFirstRow + 1);
  // The choice of car must be over by now and the same screen back on top, since the accept
  // command below goes to it.
  ASSERT_EQ(g_menu_top, &opponents);
  EXPECT_EQ(TextOf(kRaceListFirstRow + 1), "roadster");
  // The screen shows the new car from its own copy of the choices; the manager's opponents change
  // only on accepting.
  EXPECT_EQ(Race().opponents[1]->car_id, kSedan) << "nothing changes before accepting";
  opponents.OnCommand(kRaceListAccept);
  ASSERT_EQ(Race().GetOpponentCount(), 2u);
  // The stored id is the car's own plus 1 in the top byte, so it doesn't equal the bare kRoadster.
  EXPECT_EQ(Race().opponents[1]->car_id, kRoadster + (1u << 24));
}

TEST_F(RaceMenuTest, ChampionshipsAndRoundsAreOfferedByTheirStates) {
  Race().championships[0]->state = kRaceStateDone;
  Race().championships[1]->state = kRaceStateLocked;
  C_menu_screen::PushScreen(new C_racing_menu_screen, 0);
  g_menu_top->OnCommand(kRacingChampionship);
  EXPECT_TRUE(g_menu_top->GetControlBool(kChampionshipFirstButton)) << "won: checked";
  EXPECT_FALSE(g_menu_top->IsControlEnabled(kChampionshipFirstButton + 1));
  EXPECT_EQ(g_menu_top->GetControlTextId(kChampionshipFirstLabel + 1), 434);
  // The championships' name texts run from 440, so the second one's is 441; the round list uses
  // the same ids for its title.
  EXPECT_EQ(g_menu_top->GetControlTextId(kChampionshipFirstButton + 1), 441);
  Race().championships[1]->state = kRaceStateOpen;
  g_menu_top->Reload();
  EXPECT_TRUE(g_menu_top->IsControlEnabled(kChampionshipFirstButton + 1));
  EXPECT_FALSE(g_menu_top->GetControlBool(kChampionshipFirstButton + 1)) << "open: unchecked";

  Press(kChampionshipFirstButton);
  EXPECT_EQ(Race().championship, Race().championships[0].get());
  EXPECT_EQ(Race().difficulty, 3u) << "the championship's difficulty";
  // Choosing a championship also takes the player's car away, which is why the race screen further
  // down can't start anything at first.
  EXPECT_EQ(Race().player.car_id, kNoCar);
  EXPECT_EQ(g_menu_top->GetControlTextId(kRoundWindow), 440);
  EXPECT_EQ(TextOf(kRoundFirstRow), "Yard");
  EXPECT_TRUE(g_menu_top->IsControlEnabled(kRoundFirstRow));
  EXPECT_FALSE(g_menu_top->IsControlEnabled(kRoundFirstRow + 1)) << "the second round is locked";

  Press(kRoundFirstRow);
  EXPECT_EQ(Race().round, Race().championships[0]->rounds[0].get());
  EXPECT_EQ(Race().laps, 3u);
  // The stack is listed from the bottom screen to the top one.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"racing", "championship", "selectinround",
                                               "championshiprace"}));
  // No car yet: nothing starts; the replay never does.
  for (int32_t id : {451, 452, 453, 454}) EXPECT_FALSE(g_menu_top->IsControlEnabled(id)) << id;
  EXPECT_FALSE(Exists(kRaceRowRank)) << "no race times: the row is removed";
  // With two opponents the player stands third, in row 2. There is no car yet, so the expected
  // text comes from RacerLabel instead of being spelled out.
  EXPECT_EQ(TextOf(kRaceFieldName + 2), RacerLabel(Race().player.name, kNoCar)) << "standings";
  EXPECT_FALSE(Exists(kRaceFieldPoints)) << "no points yet";
  EXPECT_TRUE(Marked2(kRaceFieldName + 2));

  Press(kChampionshipRaceCar);
  Press(kCarChoiceFirstRow);
  Press(kCarChoiceFirstRow);
  EXPECT_EQ(Race().player.car_id, kSedan);
  // Since the screen is built anew after the choice, the test goes through g_menu_top and keeps no
  // reference to the old one.
  EXPECT_TRUE(g_menu_top->IsControlEnabled(451)) << "the screen was built again";
  EXPECT_FALSE(g_menu_top->IsControlEnabled(454));
  EXPECT_EQ(TextOf(kRaceScreenCarName), "sedan");
}

TEST_F(RaceMenuTest, ARaceHandsBackItsStackAndTheLoopRunsItsTop) {
  // The championship stacks show the selected championship, so it has to be chosen before they are
  // built.
  Race().SelectChampionship(Race().championships[1].get());
  const struct {
    C_menu_screen* (*build)();
    std::vector<std::string> stack;
  } cases[] = {
      {[] { return BuildSingleRaceMenus(false); }, {"racing", "singlerace"}},
      {[] { return BuildSingleRaceMenus(true); }, {"racing", "singlerace", "singleracesecond"}},
      {[] { return BuildChampionshipMenus(0); }, {"racing", "championship"}},
      {[] { return BuildChampionshipMenus(2); },
       {"racing", "championship", "selectinround", "championshiprace"}},
  };
  for (const auto& c : cases) {
    C_menu_screen* top = c.build();
    EXPECT_EQ(g_menu_top, nullptr) << "built aside";
    // Installed only for Stack() to walk, then taken out again, because RunMenu is given the top
    // screen as its argument.
    g_menu_top = top;
    EXPECT_EQ(Stack(), c.stack);
    g_menu_top = nullptr;
    // Escape closes the top screen and Escape again the one below.
    Feed("frame key=ESC\nframe key=ESC\nframe key=ESC\nframe key=ESC\nframe key=ESC\n");
    // Five Escapes are enough for the deepest stack, which has four screens. The live count of 0
    // then shows that the loop freed every screen it was handed.
    EXPECT_EQ(RunMenu(top, false), -1);
    EXPECT_EQ(C_menu_screen::LiveCount(), 0);
  }
  // The round list's title is the championship's name.
  g_menu_top = BuildChampionshipMenus(1);
  EXPECT_EQ(g_menu_top->GetControlTextId(kRoundWindow), 441);
  // One line for each of the four cases, under the bottom screen's name; the stack built just
  // above is never run and adds none.
  EXPECT_EQ(LogLines("RunMenu(racing): answer -1").size(), 4u);
}

TEST_F(RaceMenuTest, TheRacingModeMakesItsScreensByName) {
  for (const char* name : {"racing", "gamemenuracing", "damageanddifficulty"}) {
    C_menu_screen* s = CreateRaceMenuScreen(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_STREQ(s->GetName(), name);
    // The screen was never pushed, so it still belongs to the caller.
    delete s;
  }
  EXPECT_EQ(CreateRaceMenuScreen("singlerace"), nullptr) << "the stacks build the others";
  EXPECT_EQ(CreateRaceMenuScreen(nullptr), nullptr);
}

TEST_F(RaceMenuTest, ThePauseMenuRetiresResumesOrAsks) {
  const struct {
    int32_t command, code;
    const char* pushed;
  } cases[] = {{1003, 35, nullptr}, {1004, 36, nullptr}, {1001, 0, "exityesno"},
               {1002, 0, "optionsb"}};
  for (const auto& c : cases) {
    // The first two commands answer with a code and open nothing; the other two open a screen and
    // must leave the result at 0, so the loop goes on.
    g_menu_result = 0;
    C_menu_screen::PushScreen(CreateRaceMenuScreen("gamemenuracing"), 0);
    g_menu_top->OnCommand(c.command);
    EXPECT_EQ(g_menu_result, c.code);
    if (c.pushed) EXPECT_STREQ(g_menu_top->GetName(), c.pushed);
    while (g_menu_top) delete g_menu_top;
  }
}

}  // namespace
}  // namespace race_screens_test
