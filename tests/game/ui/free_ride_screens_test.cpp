// The free-ride screens: what the free-ride level offers, the map choice,
// the start variants and what starting stores and ends the menu loop with.
#include <gtest/gtest.h>

#include "game/framework/profile.h"
#include "game/ui/freeride.h"
#include "game/ui/main_menu_screen.h"
#include "game/ui/screens/free_ride_screens.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Walks through the free-ride menus by sending commands to whichever screen is on top, starting
// from the main menu. The profile's free-ride level decides which controls exist and are enabled,
// the free-ride screen collects the map, car and options, and starting writes them to
// g_freeride_settings and g_game_start_option and puts the map's code in g_menu_result. That
// result stays 0 while the player is still choosing, so the tests use it to tell browsing from
// starting. A child screen that closes leaves the stack only in the next Frame.
constexpr uint32_t kFreeRideTestSlider = MenuTag("slid");
constexpr uint32_t kFreeRideTestSwitch = MenuTag("bslb");

// Writes the four menus these screens need, holding only the controls the tests touch, and resets
// the globals that starting a ride changes.
class FreeRideScreensTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    std::vector<S_mnu_record> main = {Rec(kMenuTagComp, 1, 0, 0, 800, 600)};
    for (int32_t id = kMainIntro; id <= kMainQuit; ++id)
      main.push_back(Rec(kItemTag, id, 250, static_cast<float>(30 * (id - kMainIntro)), 300, 26));
    WriteMenu("mainmenu", main);
    WriteMenu("freeride", {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                           Rec(MenuTag("rctt"), kFreeRidePicture, 0, 0, 100, 100),
                           Rec(kFreeRideTestSlider, kFreeRideTraffic, 0, 100, 300, 20),
                           Rec(kFreeRideTestSlider, kFreeRidePedestrians, 0, 120, 300, 20),
                           Rec(kFreeRideTestSlider, kFreeRidePolice, 0, 140, 300, 20),
                           Rec(kFreeRideTestSwitch, kFreeRideSwitch1, 0, 160, 300, 20),
                           Rec(kFreeRideTestSwitch, kFreeRideSwitch2, 0, 180, 300, 20),
                           Rec(kFreeRideTestSwitch, kFreeRideRoofless, 0, 200, 300, 20),
                           Rec(kItemTag, kFreeRideMap, 0, 220, 300, 20),
                           Rec(kItemTag, kFreeRideCar, 0, 240, 300, 20),
                           Rec(kItemTag, kFreeRideBack, 0, 260, 300, 20),
                           Rec(kItemTag, kFreeRideStart, 0, 280, 300, 20)});
    std::vector<S_mnu_record> maps = {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                                      Rec(MenuTag("rctt"), kFreeRidePicture, 0, 0, 100, 100),
                                      Rec(kItemTag, kFreeRideMapBack, 0, 100, 300, 20)};
    // The offset of 395 puts control 401 at 120, just below the back button, which spans 100 to
    // 120.
    for (int32_t id = 401; id <= 405; ++id)
      maps.push_back(Rec(kItemTag, id, 0, static_cast<float>(20 * (id - 395)), 300, 20));
    WriteMenu("freeridetrack", maps);
    std::vector<S_mnu_record> starts = {Rec(kMenuTagComp, 1, 0, 0, 800, 600),
                                        Rec(kItemTag, kFreeRideStartBack, 0, 0, 300, 20)};
    // Each start control carries text 4000 + id, so control 101 has text 4101, the one expected
    // later for map 29.
    for (int32_t id = kFreeRideStartFirst; id <= kFreeRideStartLast; ++id)
      starts.push_back(
          Rec(kItemTag, id, 0, static_cast<float>(20 * (id - 100)), 300, 20, kShown, 4000 + id));
    WriteMenu("freeridestart", starts);
    Texts({{703, "No car"}, {1050, "Italy"}, {1051, "City"}, {1053, "Country"}});
    // Tests take 0 to mean that nothing has ended the menu loop yet, so a result left by an
    // earlier test would mislead them.
    g_menu_result = 0;
  }
  // The level, the start option and the result are globals that outlive the screens.
  void TearDown() override {
    g_profile.SetFreerideLevel(0);
    SetGameStartOption(0);
    g_menu_result = 0;
    ScreensTest::TearDown();
  }
  // The main menu with the free-ride screen over it.
  C_free_ride_screen& OpenFreeRide() {
    // The screen is opened by the main menu's own command rather than pushed directly, so the main
    // menu lies beneath it for backing out, and its value holds the control that opened it.
    C_menu_screen::PushScreen(new C_main_menu_screen, 0);
    g_menu_top->OnCommand(kMainFreeRide);
    EXPECT_STREQ(g_menu_top->GetName(), "freeride");
    EXPECT_EQ(g_menu_top->value, kMainFreeRide);
    return static_cast<C_free_ride_screen&>(*g_menu_top);
  }
};

// Levels add up: 0 offers only control 401, 1 adds 402 and 403, 2 adds 404 and 405, and 3 unlocks
// the switches and sliders as well.
TEST_F(FreeRideScreensTest, TheFreeRideLevelDecidesWhatTheScreensOffer) {
  const struct {
    uint32_t level;
    bool roofless_present, roofless_enabled, levels_enabled;
    bool maps[5];  // 401..405
  } cases[] = {
      {0, false, false, false, {true, false, false, false, false}},
      {1, false, false, false, {true, true, true, false, false}},
      {2, false, false, false, {true, true, true, true, true}},
      {3, true, true, true, {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    g_profile.SetFreerideLevel(c.level);
    C_free_ride_screen& s = OpenFreeRide();
    EXPECT_EQ(s.FindControl(kFreeRideRoofless) != nullptr, c.roofless_present);
    // Below level 3 the roofless switch is absent rather than disabled, so its state is asked only
    // when it exists.
    if (c.roofless_present) {
      EXPECT_EQ(s.IsControlEnabled(kFreeRideRoofless), c.roofless_enabled);
    }
    for (int32_t id : {kFreeRideSwitch1, kFreeRideSwitch2, kFreeRideTraffic, kFreeRidePedestrians,
                       kFreeRidePolice})
      EXPECT_EQ(s.IsControlEnabled(id), c.levels_enabled) << id;
    // The sliders stand at full even while they are disabled, so a locked player rides with full
    // density.
    for (int32_t id : {kFreeRideTraffic, kFreeRidePedestrians, kFreeRidePolice})
      EXPECT_FLOAT_EQ(s.GetControlFloat(id), 1.0f);
    EXPECT_EQ(s.map, 28);
    EXPECT_EQ(s.car, 23u);
    EXPECT_STREQ(s.GetControlText(kFreeRideCar), "No car") << "the sample tables hold no car 23";
    EXPECT_EQ(FocusId(), kFreeRideStart);
    // This puts the map screen on top, so the map controls are looked up through g_menu_top and
    // not through s.
    s.OnCommand(kFreeRideMap);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(g_menu_top->IsControlEnabled(401 + i), c.maps[i]);
    while (g_menu_top) delete g_menu_top;
  }
}

TEST_F(FreeRideScreensTest, ItalyStartsAtOnceAndTheOtherMapsAskForTheStart) {
  // Level 3 is needed because the roofless switch and the sliders set below are locked before it.
  g_profile.SetFreerideLevel(3);
  {
    C_free_ride_screen& s = OpenFreeRide();
    s.SetControlFloat(kFreeRideTraffic, 0.25f);
    s.SetControlBool(kFreeRideRoofless, true);
    s.SetControlBool(kFreeRideSwitch2, true);
    // The map was left at its default, 28, so starting sets the result at once, with start option
    // 1 and no further screen.
    s.OnCommand(kFreeRideStart);
    EXPECT_EQ(g_menu_result, 28);
    EXPECT_EQ(g_game_start_option, 1);
    EXPECT_EQ(g_freeride_settings.car, 23);
    // Only the switches turned on appear in the option bits; the untouched police slider keeps its
    // default of 1.
    EXPECT_EQ(g_freeride_settings.option, kFreeRideOption2 | kFreeRideOptionRoofless);
    EXPECT_FLOAT_EQ(g_freeride_settings.traffic_density, 0.25f);
    EXPECT_FLOAT_EQ(g_freeride_settings.police_factor, 1.0f);
    while (g_menu_top) delete g_menu_top;
  }
  const struct {
    int32_t map_control, code, start_control;
    const char* first_start_text;
  } cases[] = {{404, 29, 103, "Start 4101"}, {405, 31, 107, "Start 4010"}};
  // The map names are listed again beside the start texts, so the cases do not depend on whether
  // the earlier set is kept.
  Texts({{1051, "City"}, {1053, "Country"}, {4101, "Start 4101"}, {4010, "Start 4010"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    g_menu_result = 0;
    C_free_ride_screen& s = OpenFreeRide();
    s.OnCommand(kFreeRideMap);
    g_menu_top->OnCommand(c.map_control);
    Frame();  // the map screen goes
    ASSERT_EQ(g_menu_top, &s);
    EXPECT_EQ(s.map, c.code);
    EXPECT_STREQ(s.GetControlText(kFreeRideMap), c.code == 29 ? "City" : "Country");
    s.OnCommand(kFreeRideStart);
    ASSERT_STREQ(g_menu_top->GetName(), "freeridestart");
    // The same control reads differently by map: 29 shows text 4101 and 31 shows 4010, so the
    // screen must pick its texts by the chosen map.
    EXPECT_STREQ(g_menu_top->GetControlText(kFreeRideStartFirst), c.first_start_text);
    EXPECT_EQ(g_menu_result, 0);
    // The start variant is the control id less 100: control 103 stores option 3 and control 107
    // stores option 7.
    g_menu_top->OnCommand(c.start_control);
    EXPECT_EQ(g_menu_result, c.code);
    EXPECT_EQ(g_game_start_option, c.start_control - 100);
    while (g_menu_top) delete g_menu_top;
  }
}

TEST_F(FreeRideScreensTest, BackingOutKeepsTheChoicesSoFar) {
  // Level 2 offers all five maps, so 402 can be chosen here, while the switches stay locked.
  g_profile.SetFreerideLevel(2);
  C_free_ride_screen& s = OpenFreeRide();
  s.OnCommand(kFreeRideMap);
  g_menu_top->OnCommand(402);
  Frame();
  EXPECT_EQ(s.map, 30);
  s.OnCommand(kFreeRideMap);
  g_menu_top->OnCommand(kFreeRideMapBack);
  Frame();
  EXPECT_EQ(s.map, 30) << "leaving the map screen keeps the map";
  // Map 30 asks for a start as well. Backing out of that screen must store neither a result nor an
  // option, or the menu loop would end with a ride nobody started.
  s.OnCommand(kFreeRideStart);
  g_menu_top->OnCommand(kFreeRideStartBack);
  Frame();
  EXPECT_EQ(g_menu_top, &s);
  EXPECT_EQ(g_menu_result, 0);
  EXPECT_EQ(g_game_start_option, 0);
  // Back on the free-ride screen closes only that screen; the result stays 0 and the main menu
  // beneath is on top again.
  s.OnCommand(kFreeRideBack);
  Frame();
  EXPECT_STREQ(g_menu_top->GetName(), "mainmenu");
  EXPECT_EQ(g_menu_result, 0);
}

}  // namespace
}  // namespace ui_test
