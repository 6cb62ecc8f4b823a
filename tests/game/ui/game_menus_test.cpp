// The main menu, the pause menu and the mission-failed screen as screens:
// what each control does, Escape, the extreme mission's lock and the camera.
#include <gtest/gtest.h>

#include "game/framework/profile.h"
#include "game/ui/exit_question_screen.h"
#include "game/ui/freeride.h"
#include "game/ui/game_menu_screen.h"
#include "game/ui/main_menu_screen.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/mission_failed_screen.h"
#include "tests/game/ui/screens_fixture.h"

namespace ui_test {
namespace {

// Opens the main menu, the pause menu, the quit question and the mission-failed screen on a stack
// of small test menus, and checks what each control leads to. A choice either puts a code in
// g_menu_result, which is what the menu loop ends with, or pushes a child screen and leaves the
// result at 0. Commands are sent directly with OnCommand, while Escape and Enter go through Frame,
// so that the handling of keys and of closed screens is covered too. The result is global, so
// tests set it back to 0 before the next case.
constexpr int32_t kMenusTestEsc = 1;

class GameMenusTest : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    std::vector<S_mnu_record> main = {Rec(kMenuTagComp, 1, 0, 0, 800, 600)};
    for (int32_t id = kMainIntro; id <= kMainQuit; ++id)
      main.push_back(Rec(kItemTag, id, 250, static_cast<float>(30 * (id - kMainIntro)), 300, 26));
    WriteMenu("mainmenu", main);
    // The child menus hold just enough to be opened and named; none of their controls is used.
    for (const char* child : {"loadgame", "optionsb", "exityesno"})
      WriteMenu(child, {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 7, 0, 0, 10, 10)});
    WriteMenu("gamemenu", {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kItemTag, 102, 0, 0, 10, 10),
                           Rec(kItemTag, 103, 0, 20, 10, 10), Rec(kItemTag, 108, 0, 40, 10, 10),
                           Rec(kItemTag, 111, 0, 60, 10, 10)});
    // The positions matter here: the window starts at 200 with height 130 and both buttons at 60,
    // and the failure test works out its expected layout from these numbers.
    WriteMenu("gamefailed",
              {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kWindTag, 10, 60, 200, 680, 130),
               Rec(MenuTag("stxb"), 100, 10, 10, 100, 20), Rec(kItemTag, 1000, 110, 60, 220, 30),
               Rec(kItemTag, 1002, 350, 60, 220, 30)});
    // The level belongs to the global profile, so the value found here is put back in TearDown.
    saved_level_ = g_profile.GetFreerideLevel();
  }
  void TearDown() override {
    g_profile.SetFreerideLevel(saved_level_);
    SetGameStartOption(0);
    ScreensTest::TearDown();
  }
  uint32_t saved_level_ = 0;
};

TEST_F(GameMenusTest, TheExtremeMissionOpensAtUnlockLevelThree) {
  // Level 7 shows that the lock is a lower bound and not a test for exactly 3.
  for (uint32_t level : {0u, 1u, 2u, 3u, 7u}) {
    g_profile.SetFreerideLevel(level);
    // The car is set to something other than 1 so that the reset done on opening the menu can be
    // seen.
    g_freeride_settings.car = 5;
    C_menu_screen::PushScreen(new C_main_menu_screen, 0);
    EXPECT_EQ(g_menu_top->IsControlEnabled(kMainExtreme), level >= 3) << level;
    EXPECT_EQ(FocusId(), kMainIntro);
    EXPECT_EQ(g_freeride_settings.car, 1) << "the free-ride start is reset";
    EXPECT_EQ(g_menu_camera_mode, kMainIntro) << "the camera flies to the focused button";
    delete g_menu_top;
  }
}

TEST_F(GameMenusTest, MainMenuCodesAndItsChildScreens) {
  const struct {
    int32_t control, code;
    const char* child;
  } cases[] = {
      {kMainIntro, 22, nullptr},         {kMainTutorial, 17, nullptr},  {kMainNewGame, 18, nullptr},
      {kMainLoadGame, 0, "loadgame"},    {kMainRacing, 21, nullptr},    {kMainNothing, 20, nullptr},
      {kMainCarcyclopedia, 25, nullptr}, {kMainOptions, 0, "optionsb"}, {kMainCredits, 23, nullptr},
      {kMainProfiles, 26, nullptr},      {kMainQuit, 0, "exityesno"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    // The result is global and would otherwise carry over from the case before, hiding a control
    // that sets none.
    g_menu_result = 0;
    C_menu_screen::PushScreen(new C_main_menu_screen, 0);
    C_menu_screen* menu = g_menu_top;
    Frame(kMenusTestEsc);
    EXPECT_FALSE(menu->closed) << "Escape does nothing on the main menu";
    menu->OnCommand(c.control);
    EXPECT_EQ(g_menu_result, c.code);
    // A case has either a code or a child: a control that opens a screen expects code 0, and the
    // child's value records which control opened it.
    if (c.child) {
      EXPECT_STREQ(g_menu_top->GetName(), c.child);
      EXPECT_EQ(g_menu_top->value, c.control);
    }
    while (g_menu_top) delete g_menu_top;
  }
  g_menu_result = 0;
}

TEST_F(GameMenusTest, TheQuitQuestionEndsTheGameOrTheMissionAndNoClosesOnlyItself) {
  // Replaces the placeholder menu from SetUp, since this test needs the question text 130 and the
  // buttons 138 for yes and 139 for no.
  WriteMenu("exityesno",
            {Rec(kMenuTagComp, 1, 0, 0, 800, 600), Rec(kWindTag, 130, 60, 220, 680, 130),
             Rec(kItemTag, 138, 170, 30, 140, 30), Rec(kItemTag, 139, 370, 30, 140, 30)});
  Texts({{119, "Quit the game?"}, {149, "Leave the mission?"}});
  const struct {
    ExitQuestion variant;
    const char* text;
    int32_t code;
  } cases[] = {{ExitQuestion::kQuitGame, "Quit the game?", 24},
               {ExitQuestion::kQuitMission, "Leave the mission?", 33}};
  for (const auto& c : cases) {
    C_menu_screen::PushScreen(new C_game_menu_screen, 0);
    C_menu_screen* below = g_menu_top;
    // Yes comes last because it sets the result, while no and Escape must leave it at 0 and return
    // to the screen below.
    for (int32_t answer : {139, 0, 138}) {  // no, Escape, yes
      C_menu_screen::PushScreen(new C_exit_question_screen(c.variant), 102);
      EXPECT_STREQ(g_menu_top->GetControlText(130), c.text);
      // Enter acts on the focused control, so the focus is put on the wanted button first; Escape
      // needs none.
      if (answer != 0) g_menu_top->SetFocusExact(answer);
      Frame(answer != 0 ? 28 : kMenusTestEsc);
      if (answer != 138) {
        EXPECT_EQ(g_menu_top, below);
        EXPECT_EQ(g_menu_result, 0);
      }
    }
    EXPECT_EQ(g_menu_result, c.code);
    g_menu_result = 0;
    while (g_menu_top) delete g_menu_top;
  }
}

TEST_F(GameMenusTest, ThePauseMenuResumesOnEscapeAndOpensItsScreens) {
  C_menu_screen::PushScreen(new C_game_menu_screen, 0);
  C_menu_screen* pause = g_menu_top;
  pause->OnCommand(kGameMenuLoadGame);
  EXPECT_STREQ(g_menu_top->GetName(), "loadgame");
  Frame(kMenusTestEsc);  // closes only the load game screen
  EXPECT_EQ(g_menu_top, pause);
  pause->OnCommand(kGameMenuOptions);
  EXPECT_STREQ(g_menu_top->GetName(), "optionsb");
  Frame(kMenusTestEsc);
  // Two Escapes have been used up by the child screens so far. Only the third reaches the pause
  // menu itself and ends the loop with 36.
  EXPECT_EQ(g_menu_result, 0);
  Frame(kMenusTestEsc);
  EXPECT_EQ(g_menu_result, 36);
  g_menu_result = 0;
}

TEST_F(GameMenusTest, TheFailureReasonGrowsTheBoxAndAFreeRideOnlyLeaves) {
  Texts({{900, "Too late."}});
  // Start option 0 is an ordinary mission and 1 a free ride, where control 1000 is disabled and
  // the focus goes to 1002.
  for (int32_t option : {0, 1}) {
    SetGameStartOption(option);
    C_menu_screen::PushScreen(new C_mission_failed_screen(900), 0);
    C_menu_screen& s = *g_menu_top;
    EXPECT_STREQ(s.GetControlText(100), "Too late.");
    // The box grows by the amount the text control reports. If that is 40, the buttons move from
    // 60 to 100, the height goes from 130 to 170 and the top from 200 to 180, which leaves the
    // middle of the window at 265.
    const float grow = s.FindControl(100)->GetFloat();
    ASSERT_GT(grow, 0.0f);
    EXPECT_FLOAT_EQ(s.FindControl(1000)->rel_y, 60.0f + grow);
    EXPECT_FLOAT_EQ(s.FindControl(1002)->rel_y, 60.0f + grow);
    EXPECT_FLOAT_EQ(s.FindControl(10)->height, 130.0f + grow);
    EXPECT_FLOAT_EQ(s.FindControl(10)->rel_y, 200.0f - grow * 0.5f);
    EXPECT_EQ(s.IsControlEnabled(1000), option == 0);
    if (option != 0) {
      EXPECT_EQ(FocusId(), 1002);
    }
    Frame(kMenusTestEsc);
    EXPECT_FALSE(s.closed) << "keys do nothing";
    delete g_menu_top;
  }
}

}  // namespace
}  // namespace ui_test
