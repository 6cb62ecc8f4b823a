// The HUD commands: the compass, the timer, the police symbol and bar, the
// screen fade, objectives, console texts and subtitles.
#include <gtest/gtest.h>

#include <climits>

#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/ui/compass.h"
#include "game/ui/hud.h"
#include "platform/y3d_frame.h"
#include "tests/game/script/command_fixture.h"

namespace {

// Runs HUD commands as small mission programs and reads the result from g_hud, the profile and the
// programs' own variables. The HUD, the profile and the text database are globals, so TearDown
// empties what the tests put there; within a test, state is carried from one RunMission to the
// next, and several checks depend on that.
class HudCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_hud.SetShowFlags(0);
  }
  void TearDown() override {
    // The compass target is kept in two places, and both may point at a frame of the test's scene,
    // so both are cleared before the base class ends it.
    g_hud.SetCompassTarget(nullptr);
    SetCompassTarget(nullptr);
    g_hud.ClearTimedTexts();
    g_hud.ClearConsoleTexts();
    g_hud.SetShowFlags(0);
    g_profile.ClearMarks();
    g_text_db.Free();
    mission->GetPoliceManager()->active = 0;
    CommandTest::TearDown();
  }
};

TEST_F(HudCommands, TheCompassFollowsAFrameOrHides) {
  Y3D_frame* gate = AddFrame(Y3DFRAME_DUMMY, "gate");
  RunMission("DIM_FRM 1\nFINDFRAME 0, \"gate\"\nSETCOMPASS 0\nEND");
  EXPECT_EQ(g_hud.status.compass_target, gate);
  EXPECT_EQ(GetCompassTarget(), gate);
  EXPECT_TRUE(g_hud.IsShown(kHudCompass));
  RunMission("DIM_FRM 1\nSETCOMPASS -1\nEND");
  EXPECT_FALSE(g_hud.IsShown(kHudCompass));
  EXPECT_EQ(GetCompassTarget(), nullptr);
}

TEST_F(HudCommands, TheTimerStartsCountsAndReadsBackOnlyWhileShown) {
  // The first read comes before TIMERON and gives 0, because the timer is not shown yet. The
  // operands of TIMERON are hours, minutes, seconds and the interval, here 130.
  C_program& p = RunMission(
      "DIM_FLT 3\nTIMER_GETINTERVAL 0\nTIMERON 10, 20, 50, 130\nTIMER_GETINTERVAL 1\n"
      "LET flt[2] = 45.7\nTIMER_SETINTERVAL 2\nEND");
  EXPECT_FLOAT_EQ(p.flt[0], 0);
  EXPECT_FLOAT_EQ(p.flt[1], 130);
  int32_t h, m, s, left;
  g_hud.GetTimer(&h, &m, &s);
  // Packs the time into one number: 10 * 10000 + 20 * 100 + 50 = 102050.
  EXPECT_EQ(h * 10000 + m * 100 + s, 102050);
  g_hud.GetTimerInterval(&left);
  EXPECT_EQ(left, 45);  // cut to a whole number
  RunMission("TIMEROFF\nDIM_FLT 1\nLET flt[0] = 5\nTIMER_SETINTERVAL 0\nEND");
  EXPECT_FALSE(g_hud.IsShown(kHudTimer));
  g_hud.GetTimerInterval(&left);
  EXPECT_EQ(left, 45);  // hidden: not set
}

TEST_F(HudCommands, PoliceSymbolAndBarUnlessThePoliceOwnThem) {
  struct Case {
    int32_t n;
    bool shown;
    int32_t symbol;
    uint32_t alpha;
  };
  const Case cases[] = {{6, true, 2, 102}, {3, true, 3, 255}, {0, false, 0, 0}, {9, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Starts from the opposite of the expected state, so a command that did nothing would fail the
    // case.
    g_hud.SetShowFlags(c.shown ? 0 : kHudPoliceSymbol);
    RunMission(("PM_SHOWSYMBOL " + std::to_string(c.n) + "\nEND").c_str());
    EXPECT_EQ(g_hud.IsShown(kHudPoliceSymbol), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(g_hud.police.symbol, c.symbol);
    // The top byte of the colour is its alpha: 6 shows symbol 2 at 102, 3 shows symbol 3 at 255.
    EXPECT_EQ(g_hud.police.colour >> 24, c.alpha);
  }
  RunMission(
      "DIM_FLT 2\nLET flt[0] = 1.7\nLET flt[1] = -3\nPM_SHOWPROGRESS 1\nPM_SETPROGRESS 0\nEND");
  EXPECT_TRUE(g_hud.IsShown(kHudPoliceBar));
  // Progress is held between 0 and 1: 1.7 becomes 1, and -3 below becomes 0.
  EXPECT_FLOAT_EQ(g_hud.police.progress, 1.0f);
  RunMission("DIM_FLT 2\nLET flt[1] = -3\nPM_SETPROGRESS 1\nEND");
  EXPECT_FLOAT_EQ(g_hud.police.progress, 0.0f);

  // While the police manager is active the commands leave the HUD alone: the bar stays shown and
  // progress stays 0 instead of going to 0.5.
  mission->GetPoliceManager()->active = 1;
  RunMission(
      "DIM_FLT 1\nLET flt[0] = 0.5\nPM_SHOWSYMBOL 0\nPM_SHOWPROGRESS 0\nPM_SETPROGRESS 0\nEND");
  EXPECT_TRUE(g_hud.IsShown(kHudPoliceSymbol | kHudPoliceBar));
  EXPECT_FLOAT_EQ(g_hud.police.progress, 0.0f);
}

TEST_F(HudCommands, ZatmyseFadesOutAndBackIn) {
  RunMission("ZATMYSE 1\nEND");
  EXPECT_TRUE(g_hud.IsShown(kHudScreenFade));
  // Without a second operand the fade takes 500 ms; the 0 given below ends it at once.
  EXPECT_EQ(g_hud.fades.screen.total_ms, 500u);
  EXPECT_EQ(g_hud.fades.screen.in, 1);
  RunMission("ZATMYSE 0, 0\nEND");
  EXPECT_FALSE(g_hud.IsShown(kHudScreenFade));  // at once
}

TEST_F(HudCommands, TextsReachTheHudThroughTheTextDatabase) {
  ASSERT_TRUE(g_text_db.Parse(BuildTextDb({{500, "Find the car"},
                                           {600, "Saved"},
                                           {700, "1500,3000,50,50,C~^Title"},
                                           {701, "Centred"}})));
  // Covers repeats and gaps: objective 500 comes twice but counts once, and the numbers without a
  // text (601, 699, 702, 799) add nothing.
  RunMission(
      "MISSION_OBJECTIVES 500\nMISSION_OBJECTIVES 500\nCONSOLE_ADDTEXT 600\nCONSOLE_ADDTEXT 601\n"
      "INTRO_SUBTITLE_ADD 699, 702\nSUBTITLE_ADD 701\nSUBTITLE_ADD 799\nENABLEMAP 1\n"
      "SETMISSIONNAMEID 42\nEND");
  EXPECT_EQ(g_profile.GetMarks().size(), 1u);
  EXPECT_EQ(g_hud.hud_texts.objectives.size(), 1u);
  EXPECT_EQ(g_hud.hud_texts.console_count, 1);
  EXPECT_EQ(g_hud.hud_texts.console[0].colour, 0xFFFFFFu);
  ASSERT_EQ(g_hud.hud_texts.schedule.size(), 2u);  // 700 and 701 (its number: 0)
  // The delay is the first number in front of the text, 1500 for text 700.
  EXPECT_EQ(g_hud.hud_texts.schedule[0].delay_ms, 1500u);
  ASSERT_EQ(g_hud.hud_texts.timed.size(), 1u);
  EXPECT_FLOAT_EQ(g_hud.hud_texts.timed[0].size, 25);
  EXPECT_EQ(g_hud.map_enabled, 1);
  EXPECT_EQ(g_profile.GetMissionNameId(), 42u);
  RunMission("MISSION_OBJECTIVESREMOVE 500\nEND");
  EXPECT_TRUE(g_profile.GetMarks().empty());
  // The objective is added again first, so that the clear has something to remove.
  RunMission("MISSION_OBJECTIVES 500\nMISSION_OBJECTIVESCLEAR\nEND");
  EXPECT_TRUE(g_profile.GetMarks().empty());
}

}  // namespace
