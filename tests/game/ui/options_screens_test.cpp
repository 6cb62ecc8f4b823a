// The options screens: the view sliders' ranges, the selectors, the presets
// and the reset, and the controls pages with their own reset and reload.
#include "game/ui/screens/options_screens.h"

#include <gtest/gtest.h>

#include "game/world/game.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Changes controls on the options screen and the controls pages and checks what lands in the
// game's options and the profile's. A test sets a control's value, sends that control's command so
// that the screen takes the value over, and reads the option back. Both option blocks are shared
// by the whole program, so the fixture saves them, starts each test from the defaults and puts the
// saved copies back at the end. The menu files it writes hold the ids that the screens look up.
class OptionsScreensTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    const uint32_t slid = MenuTag("slid"), bsel = MenuTag("bsel"), bslb = MenuTag("bslb");
    std::vector<S_mnu_record> a = {Rec(kMenuTagComp, 1, 0, 0, 800, 600)};
    float y = 0;
    // The step is added before use, so 81 lies at 30 and 82 at 60. The same y runs on through the
    // loops below, which keeps the controls from overlapping.
    for (int32_t id : {81, 82, 83, 84, 80, 112, 110, 111})
      a.push_back(Rec(slid, id, 10, y += 30, 400, 20));
    // The last number is the text of a selector's first choice. The choice is the distance from
    // it: text 263 on control 113 means level 2.
    for (int32_t id : {113, 114, 116})
      a.push_back(Rec(bsel, id, 10, y += 30, 400, 20, kShown, 261));
    a.push_back(Rec(bsel, 115, 10, y += 30, 400, 20, kShown, 281));
    for (int32_t id : {90, 91, 101, 102, 103}) a.push_back(Rec(kItemTag, id, 10, y += 30, 400, 20));
    WriteMenu("optionsa", a);
    // The three pages get the same controls, so a test can look at one id before and after a
    // change of page.
    for (const char* page : {"optionsc1", "optionsc2", "optionsc3"}) {
      std::vector<S_mnu_record> c = {Rec(kMenuTagComp, 1, 0, 0, 800, 600)};
      for (int32_t id : {50, 51, 52, 53, 54}) c.push_back(Rec(kItemTag, id, 10, y += 30, 400, 20));
      for (int32_t id : {65, 66, 67, 68}) c.push_back(Rec(slid, id, 10, y += 30, 400, 20));
      c.push_back(Rec(bsel, 69, 10, y += 30, 400, 20, kShown, 234));
      for (int32_t id : {71, 73, 75, 77}) c.push_back(Rec(bslb, id, 10, y += 30, 400, 20));
      for (int32_t id = 3001; id <= 3006; ++id) c.push_back(Rec(slid, id, 10, y += 30, 400, 20));
      WriteMenu(page, c);
    }
    // Saved before the resets below, which would otherwise overwrite what TearDown has to restore.
    saved_options_ = g_game->GetOptions();
    saved_profile_options_ = g_profile.Options();
    g_profile.ResetOptions(kOptionsAll);
    g_profile.ResetBindings(kBindingsAll);
  }
  void TearDown() override {
    g_game->GetOptions() = saved_options_;
    g_profile.Options() = saved_profile_options_;
    ScreensTest::TearDown();
  }
  S_game_options saved_options_;
  S_profile_options saved_profile_options_;
};

TEST_F(OptionsScreensTest, ViewSlidersMapToTheirRangesAndShowTheSameAgain) {
  // Both sliders are linear from 0 to 1 over their own range. Halfway, 110 gives 0.4 + 0.5 * 1.6 =
  // 1.2 and 111 gives 0.3 + 0.5 * 0.7 = 0.65.
  const struct {
    int32_t id;
    float slider, value;
  } cases[] = {{110, 0.0f, 0.4f}, {110, 1.0f, 2.0f}, {110, 0.5f, 1.2f},
               {111, 0.0f, 0.3f}, {111, 1.0f, 1.0f}, {111, 0.5f, 0.65f}};
  for (const auto& c : cases) {
    C_menu_screen::PushScreen(new C_options_screen, 0);
    EXPECT_EQ(FocusId(), kOptBack);
    g_menu_top->SetControlFloat(c.id, c.slider);
    g_menu_top->OnCommand(c.id);
    const S_game_options& o = g_game->GetOptions();
    EXPECT_NEAR(c.id == 110 ? o.view_factor_a : o.view_factor_b, c.value, 1e-6f) << c.id;
    delete g_menu_top;
    // A new screen knows only the stored option, so it has to work the slider back from it: (1.2 -
    // 0.4) / 1.6 = 0.5.
    C_menu_screen::PushScreen(new C_options_screen, 0);
    EXPECT_NEAR(g_menu_top->GetControlFloat(c.id), c.slider, 1e-6f) << "opened again";
    delete g_menu_top;
  }
}

TEST_F(OptionsScreensTest, SelectorsPresetsAndTheReset) {
  C_menu_screen::PushScreen(new C_options_screen, 0);
  C_menu_screen& s = *g_menu_top;
  S_game_options& o = g_game->GetOptions();
  // Text 284 is 3 past the first choice, 281. The option stores the density that belongs to index
  // 3, which is 6, and not the index.
  s.SetControlTextId(115, 284);
  s.OnCommand(115);
  EXPECT_EQ(o.density, 6);
  s.SetControlTextId(114, 261);
  s.OnCommand(114);
  EXPECT_EQ(o.detail_level2, 0);

  // A preset writes the options and also moves the controls, so both are checked. The density has
  // two columns because the selector shows an index while the option holds the amount: index 2 is
  // 3, index 5 is 15.
  const struct {
    int32_t control;
    int32_t level, density_index, density;
    float a, b, slider;
  } presets[] = {{101, 0, 0, 0, 0.4f, 0.3f, 0.0f},
                 {102, 1, 2, 3, 1.2f, 0.65f, 0.5f},
                 {103, 2, 5, 15, 2.0f, 1.0f, 1.0f}};
  for (const auto& p : presets) {
    s.OnCommand(p.control);
    EXPECT_EQ(o.detail_level1, p.level);
    EXPECT_EQ(o.detail_level3, p.level);
    EXPECT_EQ(o.density, p.density);
    EXPECT_NEAR(o.view_factor_a, p.a, 1e-6f);
    EXPECT_NEAR(o.view_factor_b, p.b, 1e-6f);
    EXPECT_EQ(s.GetControlTextId(113), 261 + p.level);
    EXPECT_EQ(s.GetControlTextId(115), 281 + p.density_index);
    EXPECT_FLOAT_EQ(s.GetControlFloat(110), p.slider);
  }

  // The volumes and blood: stored as the sliders move; the reset restores
  // volumes and gamma but not the blood level, and the high preset.
  S_profile_options& po = g_profile.Options();
  s.SetControlFloat(81, 0.25f);
  s.OnCommand(81);
  s.SetControlFloat(112, 0.5f);
  s.OnCommand(112);
  s.SetControlFloat(80, 0.3f);
  s.OnCommand(80);
  EXPECT_FLOAT_EQ(po.sound_volume, 0.25f);
  EXPECT_FLOAT_EQ(po.screen_values[0], 0.5f);
  EXPECT_FLOAT_EQ(po.gamma, 0.3f);
  // The loop above ended on the high preset, which is also what the reset sets. Going to the low
  // one first makes the reset visible: density from 0 to 15, view_factor_a from 0.4 to 2.0.
  s.OnCommand(101);
  s.OnCommand(90);
  EXPECT_FLOAT_EQ(po.sound_volume, 1.0f);
  EXPECT_FLOAT_EQ(po.gamma, 0.0f);
  EXPECT_FLOAT_EQ(po.screen_values[0], 0.5f);
  EXPECT_FLOAT_EQ(s.GetControlFloat(81), 1.0f);
  EXPECT_EQ(o.density, 15);
  EXPECT_FLOAT_EQ(o.view_factor_a, 2.0f);
}

TEST_F(OptionsScreensTest, AControlsPageResetsOnlyItsOwnGroup) {
  S_profile_options& o = g_profile.Options();
  // Copies of the default bindings, taken before the loop overwrites them.
  const S_binding walk = g_profile.GetBinding(0);
  const S_binding drive = g_profile.GetBinding(kFirstDrivingBinding);
  // Page 1 brings back the foot bindings, page 2 the driving ones and page 3 the control values;
  // each page has to leave the other two groups changed.
  const struct {
    int32_t page;
    bool foot_back, drive_back, options_back;
  } cases[] = {{1, true, false, false}, {2, false, true, false}, {3, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // All three groups are changed again in each pass, since the pass before has put one of them
    // back.
    g_profile.SetBinding(0, 1, 99, 0, 0);
    g_profile.SetBinding(kFirstDrivingBinding, 1, 98, 0, 0);
    o.control_values[0] = 0.9f;
    C_menu_screen::PushScreen(new C_controls_options_screen(c.page), 0);
    g_menu_top->OnCommand(kCtlReset);
    // Comparing with the flag checks both directions: the code is the default again where the page
    // owns it, and still 99 where it does not.
    EXPECT_EQ(g_profile.GetBinding(0).code == walk.code, c.foot_back);
    EXPECT_EQ(g_profile.GetBinding(kFirstDrivingBinding).code == drive.code, c.drive_back);
    EXPECT_EQ(o.control_values[0] == 0.5f, c.options_back);
    // Holds whether or not the value was reset: the slider shows 0.9 on pages 1 and 2 and the
    // default 0.5 on page 3.
    EXPECT_FLOAT_EQ(g_menu_top->GetControlFloat(kCtlMouseX), o.control_values[0]) << "shown again";
    EXPECT_EQ(FocusId(), kCtlReset);
    delete g_menu_top;
  }
}

TEST_F(OptionsScreensTest, ControlsWriteTheBlockAndPagesReloadKeepingTheFocus) {
  S_profile_options& o = g_profile.Options();
  C_menu_screen::PushScreen(new C_controls_options_screen(1), 0);
  auto* s = static_cast<C_controls_options_screen*>(g_menu_top);
  EXPECT_STREQ(s->GetName(), "optionsc1");
  EXPECT_EQ(s->GetControlTextId(kCtlDoubleTap), 248) << "on by default";
  s->SetControlBool(kCtlDoubleTap, false);
  s->OnCommand(kCtlDoubleTap);
  EXPECT_EQ(o.switches[1], 0);
  // Two past the selector's first text, 234, so the stored value is 2.
  s->SetControlTextId(kCtlCrosshair, 236);
  s->OnCommand(kCtlCrosshair);
  EXPECT_EQ(o.hud_value, 2u);
  // The sliders from 3001 on follow the order of ff_gains, so 3002 is index 1.
  s->SetControlFloat(3002, 0.25f);
  s->OnCommand(3002);
  EXPECT_FLOAT_EQ(o.ff_gains[1], 0.25f);
  s->SetControlFloat(kCtlFootGain, 0.75f);
  s->OnCommand(kCtlFootGain);
  EXPECT_FLOAT_EQ(o.hit_jump_value, 0.75f);

  s->SetFocusExact(kCtlPage3);
  // The page changes inside the same screen object, so s stays valid while the controls are loaded
  // anew from another file. Focus and values therefore have to be set again, the values from the
  // stored options.
  s->OnCommand(kCtlPage3);
  EXPECT_EQ(s->page, 3);
  EXPECT_STREQ(s->GetName(), "optionsc3");
  EXPECT_EQ(FocusId(), kCtlPage3);
  EXPECT_EQ(s->GetControlTextId(kCtlDoubleTap), 249) << "the value written before shows";
  EXPECT_FLOAT_EQ(s->GetControlFloat(3002), 0.25f);
}

}  // namespace
}  // namespace ui_test
