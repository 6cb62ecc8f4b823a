// The car choice: which makers and models the filters offer, a model of one
// variant chosen at once and one of three through the variant screen, the
// championship's class, and the free ride's chooser without a race manager.
#include "game/racing/screens/car_choice_screens.h"

#include <gtest/gtest.h>

#include "game/racing/screens/championship_screens.h"
#include "game/racing/screens/racing_menu_screens.h"
#include "game/racing/screens/single_race_screens.h"
#include "game/ui/freeride.h"
#include "game/ui/main_menu_screen.h"
#include "game/ui/screens/free_ride_screens.h"
#include "tests/game/racing/race_screens_fixture.h"

namespace race_screens_test {
namespace {

class CarChoiceTest : public RaceScreensTest {
protected:
  // The racing menu with the single race over it, kind single race.
  C_single_race_screen& OpenSingleRace() {
    C_menu_screen::PushScreen(new C_racing_menu_screen, 0);
    g_menu_top->OnCommand(kRacingSingleRace);
    return Top<C_single_race_screen>();
  }
};

TEST_F(CarChoiceTest, AMakerIsOfferedOnlyWithACarThatPassesEveryFilter) {
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t unlock;
    bool groups[5];
  } cases[] = {
      // Group 1 is the locked van, group 2 the truck that is not available,
      // group 4 has no car at all.
      {"single race", kRaceKindSingle, kProfileUnlock, {true, false, false, true, false}},
      {"the van unlocked", kRaceKindSingle, kProfileUnlock | 4, {true, true, false, true, false}},
      // The first championship allows class 1: the roadster's group goes.
      {"championship", kRaceKindChampionship, kProfileUnlock, {true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_profile.ClearFlags(0xFFFFFFFFu);
    g_profile.SetFlags(c.unlock);
    Race().kind = c.kind;
    Race().championship = c.kind == kRaceKindChampionship ? Race().championships[0].get() : nullptr;
    uint32_t slot = 0;
    C_menu_screen::PushScreen(new C_car_maker_select_screen(&slot, 0xFFFFFFFFu), 0);
    for (int32_t g = 0; g < 5; ++g)
      EXPECT_EQ(g_menu_top->IsControlEnabled(kCarChoiceFirstRow + g), c.groups[g]) << g;
    delete g_menu_top;
  }
}

TEST_F(CarChoiceTest, OneVariantIsChosenAtOnceAndThreeAskForTheVariant) {
  C_single_race_screen& single = OpenSingleRace();
  EXPECT_FALSE(single.IsControlEnabled(kSingleRaceStart)) << "no car yet";

  // The sedan's group: the sedan and the coupe, which is locked.
  Press(kSingleRaceCar);
  Press(kCarChoiceFirstRow);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"racing", "singlerace", "selectcarmanufacturer",
                                               "selectcarmodel"}));
  EXPECT_EQ(TextOf(kCarChoiceFirstRow), "sedan");
  EXPECT_EQ(TextOf(kCarChoiceFirstRow + 1), "coupe");
  EXPECT_TRUE(g_menu_top->IsControlEnabled(kCarChoiceFirstRow));
  EXPECT_FALSE(g_menu_top->IsControlEnabled(kCarChoiceFirstRow + 1));
  EXPECT_FALSE(Exists(kCarChoiceFirstRow + 2));
  Press(kCarChoiceFirstRow);
  ASSERT_EQ(g_menu_top, &single);
  EXPECT_EQ(Race().player.car_id, kSedan);
  EXPECT_EQ(Race().GetOpponentCount(), 2u) << "the circuit's opponents for the new car";
  EXPECT_EQ(TextOf(kSingleRaceCarName), "sedan");
  EXPECT_TRUE(single.IsControlEnabled(kSingleRaceStart));

  // The roadster's three variants: the third is car 17 + 2 x 2^24.
  Press(kSingleRaceCar);
  Press(kCarChoiceFirstRow + 3);
  Press(kCarChoiceFirstRow);
  ASSERT_STREQ(g_menu_top->GetName(), "selectcarmodification");
  for (int32_t row = 0; row < 3; ++row)
    EXPECT_EQ(g_menu_top->GetControlTextId(kCarChoiceFirstRow + row), 4000 + row);
  EXPECT_FALSE(Exists(kCarChoiceFirstRow + 3));
  Press(kCarChoiceFirstRow + 2);
  ASSERT_EQ(g_menu_top, &single);
  EXPECT_EQ(Race().player.car_id, kRoadster + (2u << 24));
  EXPECT_EQ(TextOf(kSingleRaceCarName), "roadster");
}

TEST_F(CarChoiceTest, BackOnTheVariantScreenKeepsTheBaseCarWithoutChoosingIt) {
  C_single_race_screen& single = OpenSingleRace();
  Press(kSingleRaceCar);
  Press(kCarChoiceFirstRow + 3);
  auto& model = Top<C_car_model_select_screen>();
  Press(kCarChoiceFirstRow);
  Press(kCarChoiceBack);
  ASSERT_EQ(g_menu_top, &model);
  EXPECT_EQ(model.chosen_car, kRoadster);
  EXPECT_EQ(Race().player.car_id, kNoCar);
  EXPECT_EQ(single.chosen_car, kNoCar);
}

TEST_F(CarChoiceTest, TheModelScreenShowsTheFocusedCarAndAnEmptyGroupSaysSo) {
  uint32_t slot = 0;
  C_menu_screen::PushScreen(new C_car_model_select_screen(3, &slot), 0);
  auto& model = Top<C_car_model_select_screen>();
  EXPECT_EQ(g_game_tables.CarInfoUses(), 1);
  EXPECT_EQ(TextOf(kCarChoiceName), "roadster");
  EXPECT_EQ(Wrapped(kCarChoiceDescription).rfind("A fast roadster", 0), 0u);
  EXPECT_EQ(model.picture, "car17.bmp");
  delete g_menu_top;

  C_menu_screen::PushScreen(new C_car_model_select_screen(5, &slot), 0);
  EXPECT_EQ(TextOf(kCarChoiceName), "buggy");
  EXPECT_EQ(Wrapped(kCarChoiceDescription).rfind("CHYBA", 0), 0u) << "the buggy has no page";
  EXPECT_EQ(Top<C_car_model_select_screen>().picture, "car18.bmp");
  Press(kCarChoiceCancel);
  EXPECT_EQ(g_game_tables.CarInfoUses(), 0) << "closing gives the encyclopedia back";

  C_menu_screen::PushScreen(new C_car_model_select_screen(4, &slot), 0);
  EXPECT_FALSE(g_menu_top->IsControlEnabled(kCarChoiceFirstRow));
  EXPECT_EQ(TextOf(kCarChoiceFirstRow), "Řekněte někomu ať dodělá skupiny aut.");
}

TEST_F(CarChoiceTest, AChampionshipOffersOnlyItsClass) {
  Race().kind = kRaceKindChampionship;
  Race().SelectChampionship(Race().championships[0].get());
  uint32_t slot = kNoCar;
  C_menu_screen::PushScreen(new C_champ_car_maker_select_screen(&slot), 0);
  // Class 1: the groups of the sedan, the van and the truck, one row each.
  for (int32_t row = 0; row < 3; ++row)
    EXPECT_EQ(g_menu_top->GetControlTextId(kCarChoiceFirstRow + row), kCarGroupFirstText + row);
  EXPECT_FALSE(Exists(kCarChoiceFirstRow + 3));
  // The sedan's group without the coupe of class 2: its row is the sedan's.
  Press(kCarChoiceFirstRow);
  EXPECT_EQ(TextOf(kCarChoiceFirstRow), "sedan");
  EXPECT_FALSE(Exists(kCarChoiceFirstRow + 1));
  Press(kCarChoiceFirstRow);
  EXPECT_EQ(slot, kSedan);
}

TEST_F(CarChoiceTest, TheFreeRideChoosesItsCarWithTheProfilesUnlockedCars) {
  game_->race_manager.reset();
  C_menu_screen::PushScreen(new C_main_menu_screen, 0);
  g_menu_top->OnCommand(kMainFreeRide);
  auto& ride = Top<C_free_ride_screen>();
  Press(kFreeRideCar);
  auto& maker = Top<C_car_maker_select_screen>();
  EXPECT_EQ(maker.unlock_mask, kProfileUnlock);
  EXPECT_TRUE(maker.IsControlEnabled(kCarChoiceFirstRow + 3));
  EXPECT_FALSE(maker.IsControlEnabled(kCarChoiceFirstRow + 1));
  Press(kCarChoiceBack);
  EXPECT_EQ(ride.car, 23u) << "leaving the chooser keeps the car";
  Press(kFreeRideCar);
  Press(kCarChoiceFirstRow);
  Press(kCarChoiceFirstRow);
  ASSERT_EQ(g_menu_top, &ride);
  EXPECT_EQ(ride.car, kSedan);
  EXPECT_STREQ(ride.GetControlText(kFreeRideCar), "sedan");
}

}  // namespace
}  // namespace race_screens_test
