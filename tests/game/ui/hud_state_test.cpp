// The HUD's values and text lists: the clock and its countdown, the car
// instruments, fades, blood, start lights, and the subtitle, objective,
// console and timed-text lists with their ageing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "game/framework/profile.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "platform/clock.h"
#include "tests/game/ui/ui_fixture.h"
#include "tests/support/hud_fonts.h"

namespace ui_test {
namespace {

// Font 0 is installed directly, without files, so texts can be measured and wrapped. The HUD, the
// text database and the profile are globals, and what a test changes in them has to be undone in
// TearDown.
class HudStateTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    fixtures::InstallHudFont(0);
    g_hud.SetupLayout();
    // The counter is static and would otherwise carry over from the test before. It has to be
    // static because the callback captures nothing.
    timer_events = 0;
    g_hud.on_timer_event = [] { ++timer_events; };
  }
  void TearDown() override {
    g_text_db.Free();
    // BloodMarksAreCappedAndFade raises this option, and it would stay raised for later tests.
    g_profile.Options().screen_values[0] = 0;
    UiTest::TearDown();
  }
  // ASSERT_TRUE needs a function that returns void, and it leaves only this helper: if the parse
  // fails, the test itself runs on with the failure recorded.
  static void Texts(std::vector<std::pair<uint32_t, std::string>> texts) {
    ASSERT_TRUE(g_text_db.Parse(BuildTextDb(std::move(texts))));
  }
  static inline int timer_events = 0;
};

// Reset brings every value back to its start, whatever a mission left.
TEST_F(HudStateTest, ResetGivesTheStartValues) {
  Texts({{95, "No map here"}});
  // The setters move the values away from their start, since a Reset that did nothing would pass
  // on values that were never touched.
  g_hud.SetHealth(3);
  g_hud.SetAmmo(1, 2);
  g_hud.SetWingmanHealth(1, 5);
  g_hud.SetActionProgress(0.9f);
  g_hud.SetScore(10);
  g_hud.EnableMap(true);
  g_hud.SetShowFlags(0x4C);
  g_hud.AddConsoleText("left over", 0);
  g_hud.Reset();
  EXPECT_EQ(g_hud.show_flags, 0u);
  EXPECT_STREQ(g_hud.status.health_text, "100");
  EXPECT_STREQ(g_hud.status.ammo_text, "16/30");
  EXPECT_EQ(g_hud.status.wingman_health[1], 100);
  EXPECT_FLOAT_EQ(g_hud.status.action_progress, 0.5f);
  EXPECT_FLOAT_EQ(g_hud.status.crosshair_spread, 1.0f);
  // INT_MAX stands for "no score": SetScore turns it into an empty text, as
  // NumberTextsTakeOnlyNumbers shows.
  EXPECT_EQ(g_hud.score, INT_MAX);
  EXPECT_EQ(g_hud.map_enabled, 0);
  // Reset fetches this from text 95, so the database has to be filled before it runs.
  EXPECT_STREQ(g_hud.map_unavailable_text, "No map here");
  EXPECT_EQ(g_hud.hud_texts.console_count, 0);
  EXPECT_EQ(g_hud.police.colour, 0xFFFFFFFFu);
  int32_t left = 0, h = 0, m = 0, s = 0;
  g_hud.GetTimerInterval(&left);
  EXPECT_EQ(left, 130);
  g_hud.GetTimer(&h, &m, &s);
  const S_local_time now = GetLocalTime();  // the clock shows the time of day
  EXPECT_EQ(h * 3600 + m * 60 + s, now.hour * 3600 + now.minute * 60 + now.second);
}

TEST_F(HudStateTest, TheCountdownPieMovesFromTheMinuteDialToTheSecondsDial) {
  g_hud.SetTimer(10, 20, 50);
  // The interval is split into whole minutes and seconds, 130 s being 2 and 10. Each part is added
  // to the clock's own hand and divided by 60.
  g_hud.SetTimerInterval(130);
  EXPECT_FLOAT_EQ(g_hud.clock.pie_end[0], 22.0f / 60);  // 130 / 60 + 20 minutes
  EXPECT_FLOAT_EQ(g_hud.clock.pie_end[1], 1.0f);        // 10 + 50 s: a whole turn, not above 1
  g_hud.ShowElements(kHudTimer);
  g_hud.Tick(20);
  const S_hud_layout& l = g_hud.layout;
  // The pie is a centre vertex followed by the rim, so anything to draw needs at least three
  // vertices. The check also keeps the index pie_count - 1 below valid.
  ASSERT_GT(g_hud.clock.pie_count, 2);
  EXPECT_LE(g_hud.clock.pie_count, S_hud_clock::kPieCapacity);
  EXPECT_FLOAT_EQ(g_hud.clock.pie[0].y, l.clock.y + 62 * l.scale_y);  // the minute dial
  EXPECT_EQ(g_hud.clock.pie[0].color, 0x4FFF0000u);
  EXPECT_EQ(g_hud.clock.pie[1].color >> 24, 0x8Fu);
  // The last rim vertex lies on the minute hand (20 minutes: a third of a turn).
  const S_screen_vertex& last = g_hud.clock.pie[g_hud.clock.pie_count - 1];
  // A third of a turn clockwise from straight up: 34 * sin(120 degrees) = 29.44, so the vertex
  // lies 42 + 29.44 = 71.44 right of the clock's anchor.
  EXPECT_NEAR(last.x, l.clock.x + 42 + 34 * std::sin(6.2831853f / 3), 1e-3);
  // With the first 20 ms this makes 70020 ms, which leaves 59980. Less than a minute remains, and
  // that moves the pie to the seconds dial.
  for (int i = 0; i < 70; ++i) g_hud.Tick(1000);
  EXPECT_EQ(g_hud.clock.remaining_ms, 130000 - 70020);
  EXPECT_FLOAT_EQ(g_hud.clock.pie[0].y, l.clock.y + 80.5f * l.scale_y);  // the seconds dial
  int32_t h, m, s, left;
  g_hud.GetTimer(&h, &m, &s);
  g_hud.GetTimerInterval(&left);
  // Compared in seconds so that carries do not matter: 10:20:50 and 70 s give 10:22:00. The
  // remaining time is cut to whole seconds, 59.98 becoming 59.
  EXPECT_EQ(h * 3600 + m * 60 + s, 10 * 3600 + 20 * 60 + 50 + 70);
  EXPECT_EQ(left, 59);
  EXPECT_EQ(timer_events, 0);
}

TEST_F(HudStateTest, TheCountdownEndsOnceAndTheClockThenStandsStill) {
  g_hud.SetTimer(23, 59, 59);
  g_hud.SetTimerInterval(1);
  g_hud.ShowElements(kHudTimer);
  // Leaves 400 ms, so the next frame of the same length is longer than the rest of the countdown.
  g_hud.Tick(600);
  EXPECT_EQ(timer_events, 0);
  g_hud.Tick(600);  // only the 400 ms left advance the clock
  EXPECT_EQ(timer_events, 1);
  int32_t h, m, s;
  g_hud.GetTimer(&h, &m, &s);
  EXPECT_EQ(h, 24);  // hours do not wrap
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(g_hud.clock.ms, 0u);
  // Time after the end neither moves the clock nor calls the callback again.
  g_hud.Tick(5000);
  g_hud.GetTimer(&h, &m, &s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(timer_events, 1);
}

TEST_F(HudStateTest, ClockHandsPointAtTheirValues) {
  struct Case {
    int row;
    float value;
    float angle;  // radians from straight up, clockwise
  };
  // An angle is a start plus the value's share of the sweep. The hour hand makes two turns in 24
  // hours, so 3 gives 12.566 / 8, a quarter turn. The engine needle at half its range ends at
  // 3.4906 + 2.7925 = 6.283, straight up.
  const Case cases[] = {
      {kHandMinutes, 15, 6.283f / 4},
      {kHandHours, 3, 12.566f / 8},
      {kHandSeconds, 60, 6.283f},
      {kNeedleSpeed, 0, 3.6127f},
      {kNeedleSpeed, 300, 3.6127f + 5.3405f},  // clamped to the range
      {kNeedleEngine, 0.5f, 3.4906f + 5.5849f / 2},
  };
  const S_hud_point anchor{100, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    S_hud_needle n;
    n.value = c.value;
    g_hud.PlaceNeedle(c.row, n, anchor);
    // The tip's mid point sits along the angle from the pivot; tail behind it.
    const float tip_x = (n.v[0].x + n.v[1].x) / 2, tip_y = (n.v[0].y + n.v[1].y) / 2;
    const float tail_x = (n.v[2].x + n.v[4].x) / 2, tail_y = (n.v[2].y + n.v[4].y) / 2;
    const float dx = tip_x - tail_x, dy = tip_y - tail_y;
    // Screen y grows downwards, hence -dy. The remainder folds whole turns away to match the range
    // of atan2: the clamped speed, 8.9532, becomes 2.67.
    EXPECT_NEAR(std::atan2(dx, -dy), std::remainder(c.angle, 6.2831853f), 1e-3);
    EXPECT_EQ(n.v[0].color >> 24, 0xFFu);
  }
}

TEST_F(HudStateTest, TheOdometerRollsItsDigits) {
  struct Case {
    float distance;
    // Lowest digit first. An offset is 130 - 13 * (digit + roll / 10), where n is the distance
    // divided by 10 and the roll is the last digit of n. For 12345 the lowest shown digit is 4,
    // and 13 * 4.5 = 58.5.
    float offsets[5];
  };
  const Case cases[] = {
      // n = 12345: roll 5 on the lowest digit 4, the others still.
      {123450, {130 - (52 + 6.5f), 130 - 39, 130 - 26, 130 - 13, 130}},
      // n = 1995: the 9 carries the roll on, the 1 takes it and stops it.
      {19950, {130 - 123.5f, 130 - 123.5f, 130 - 19.5f, 130, 130}},
      // Negative: counted down from 999999 (n = 999998, roll 8 through the nines).
      {-10, {130 - 127.4f, 130 - 127.4f, 130 - 127.4f, 130 - 127.4f, 130 - 127.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    g_hud.SetCarInstruments(0, 0.5f, 0.5f, c.distance);
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(g_hud.car_display.odometer_offset[i], c.offsets[i], 1e-3);
  }
}

TEST_F(HudStateTest, TheLowLevelLampBlinksOnTheDashboard) {
  g_hud.ShowElements(kHudDashboard);
  // A level of 0.05 does not yet count as low and 0.01 does, so the limit lies between them.
  g_hud.SetCarInstruments(0, 0.5f, 0.05f, 0);
  EXPECT_EQ(g_hud.car_display.low_level, 0);
  g_hud.SetCarInstruments(0, 0.5f, 0.01f, 0);
  EXPECT_EQ(g_hud.car_display.low_level, 1);
  g_hud.Tick(300);
  g_hud.Tick(300);
  // The two frames add up to 0.6 s. The part beyond 0.5 is kept instead of starting from zero, so
  // the blink does not drift with the frame length.
  EXPECT_NEAR(g_hud.car_display.blink_s, 0.1f, 1e-5);  // wrapped by -0.5
  g_hud.SetCarInstruments(0, 0.0f, 0.01f, 0);          // engine off: the blink restarts
  EXPECT_EQ(g_hud.car_display.blink_s, 0.0f);
  g_hud.SetCarInstruments(0, 0.5f, 0.5f, 0);
  EXPECT_EQ(g_hud.car_display.low_level, 0);  // a refilled tank puts the lamp out
}

TEST_F(HudStateTest, TheGearDrumMovesToItsTarget) {
  // Gear 2 lies at 22 on the drum, so three frames are needed: 10, 20, and then the last 2, which
  // is less than a full step and must not overshoot.
  g_hud.SetGearDisplay(2, true);
  g_hud.Tick(500);  // 10 units a frame
  EXPECT_FLOAT_EQ(g_hud.car_display.gear, 10);
  g_hud.Tick(500);
  EXPECT_FLOAT_EQ(g_hud.car_display.gear, 20);
  g_hud.Tick(500);  // snaps to 22
  EXPECT_FLOAT_EQ(g_hud.car_display.gear, 22);
  // The drum writes its texture coordinates straight into the layout's quad, where SetupLayout
  // leaves zeros.
  const S_screen_vertex* v = g_hud.layout.gear_window.v;
  EXPECT_FLOAT_EQ(v[0].v, 113.0f / 256);
  EXPECT_FLOAT_EQ(v[4].v, 134.0f / 256);
  EXPECT_FLOAT_EQ(v[0].u, 0.8125f);
  EXPECT_FLOAT_EQ(v[4].u, 0.984375f);
}

TEST_F(HudStateTest, FadesRunOutAndLeaveTheirState) {
  g_hud.FadeScreen(true, 1000, 0x123456);
  EXPECT_TRUE(g_hud.IsFadeRunning());
  g_hud.Tick(250);
  // The alpha is cut, not rounded: 255 * 0.25 = 63.75 gives 63, which is 0x3F.
  EXPECT_EQ(g_hud.fades.screen.colour, 0x3F123456u);  // a quarter of the way
  g_hud.Tick(750);
  EXPECT_FALSE(g_hud.IsFadeRunning());
  EXPECT_TRUE(g_hud.GetFadeState());
  EXPECT_EQ(g_hud.fades.screen.colour, 0xFF123456u);
  g_hud.FadeScreen(false, 100, 0);
  g_hud.Tick(100);
  EXPECT_FALSE(g_hud.GetFadeState());

  g_hud.FadeBars(false, 400);
  // The bars are shown at once even when they are fading away, and only the end of the fade hides
  // them. After 100 of 400 ms three quarters are left: 191.25, cut to 191.
  EXPECT_TRUE(g_hud.IsShown(kHudCinemaBars));
  g_hud.Tick(100);
  EXPECT_EQ(g_hud.fades.bar_vertices[0].color >> 24, 191u);
  g_hud.Tick(300);
  EXPECT_FALSE(g_hud.IsShown(kHudCinemaBars));
  // A duration of 0 takes effect within the call. No Tick follows, so the colour must already be
  // the final one.
  g_hud.FadeBars(true, 0);
  EXPECT_EQ(g_hud.fades.bar_vertices[11].color, 0xFF000000u);
}

TEST_F(HudStateTest, BloodMarksAreCappedAndFade) {
  g_hud.AddBloodMark(400, 300, 50);
  EXPECT_EQ(g_hud.blood.count, 0);  // blood option below 0.9
  g_profile.Options().screen_values[0] = 1.0f;
  // Marks beyond the limit do not raise the count, so the vertex array is not overrun.
  for (int i = 0; i < 11; ++i) g_hud.AddBloodMark(400, 300, 50);
  EXPECT_EQ(g_hud.blood.count, kMaxBloodMarks);
  const S_screen_vertex* v = g_hud.blood.v[0];
  // The diagonal and the middle of a square stay the same however it is turned, so the check holds
  // at any angle: 50 * 1.4142 = 70.71.
  EXPECT_NEAR(std::hypot(v[0].x - v[4].x, v[0].y - v[4].y), 50 * std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR((v[0].x + v[4].x) / 2, 400, 1e-3);
  g_hud.Tick(4500);
  // Half of 255, cut to 127. The marks were added together, so they also run out together, and the
  // last one takes the element off the screen.
  EXPECT_EQ(g_hud.blood.v[3][5].color >> 24, 127u);
  g_hud.Tick(600);
  EXPECT_EQ(g_hud.blood.count, 0);
  EXPECT_FALSE(g_hud.IsShown(kHudBlood));
}

// Slot 1 holds the current light and slot 0 the one fading out. A new state moves the old one,
// with the blend it had reached, into slot 0 and starts slot 1 at full strength.
TEST_F(HudStateTest, StartLightsHandOver) {
  g_hud.SetRaceStart(2);
  g_hud.Tick(1000);
  EXPECT_FLOAT_EQ(g_hud.race.light_blend[1], 0.4f);
  g_hud.SetRaceStart(3);
  EXPECT_EQ(g_hud.race.light_state[0], 2);
  EXPECT_FLOAT_EQ(g_hud.race.light_blend[0], 0.4f);
  EXPECT_EQ(g_hud.race.light_state[1], 3);
  EXPECT_FLOAT_EQ(g_hud.race.light_blend[1], 1.0f);
  g_hud.Tick(1000);
  // The blend falls by 0.6 in a second, so the old light, at 0.4, is gone within this frame. 255
  // marks the slot as empty.
  EXPECT_EQ(g_hud.race.light_state[0], 255);  // faded out
  g_hud.SetRaceStart(4);
  EXPECT_FALSE(g_hud.IsShown(kHudStartLights));
}

TEST_F(HudStateTest, TheShownWordStackAndMarks) {
  g_hud.SetShowFlags(0x44);
  // With an empty stack, Pop hands back the current word instead of clearing it, so an extra Pop
  // does not hide the HUD.
  EXPECT_EQ(g_hud.PopShowFlags(), 0x44u);  // nothing saved
  g_hud.PushShowFlags();
  g_hud.SetShowFlags(0x4000);
  EXPECT_EQ(g_hud.PopShowFlags(), 0x44u);

  // These addresses point at nothing. The mark functions may compare the pointers but must not
  // read through them.
  C_actor* a = reinterpret_cast<C_actor*>(0x10);
  C_actor* b = reinterpret_cast<C_actor*>(0x20);
  g_hud.AddMapMark(a, 0x00FF00);
  g_hud.AddMapMark(b, 0x0000FF);
  g_hud.AddMapMark(a, 0x123456);
  ASSERT_EQ(g_hud.marks.map.size(), 2u);
  // Adding an actor again changes the colour of its entry and keeps its place in the list. The
  // alpha is filled in as 0xFF.
  EXPECT_EQ(g_hud.marks.map[0].colour, 0xFF123456u);
  g_hud.SetShownCar(a);
  g_hud.RemoveMapMark(a);
  ASSERT_EQ(g_hud.marks.map.size(), 1u);
  EXPECT_EQ(g_hud.marks.map[0].actor, b);
  EXPECT_EQ(g_hud.car_display.shown_car, nullptr);  // no pointer left behind
}

TEST_F(HudStateTest, NumberTextsTakeOnlyNumbers) {
  // Only the number field is filled in; %s and %n stay as plain characters. Handing such a text to
  // printf would make it look for arguments that were not passed.
  Texts({{179, "Score: %05d %s %n"}, {712, "%d:%02d"}, {714, "%d/%d"}});
  g_hud.SetScore(42);
  EXPECT_STREQ(g_hud.score_text, "Score: 00042 %s %n");
  g_hud.SetScore(INT_MAX);
  EXPECT_STREQ(g_hud.score_text, "");
  // Milliseconds, cut into minutes and seconds: 65 s is 1:05, with the zero coming from the
  // format.
  g_hud.SetRaceTimeA(65000);
  EXPECT_STREQ(g_hud.race.texts[0], "1:05");
  g_hud.SetRaceCountA(2, 3);
  EXPECT_STREQ(g_hud.race.texts[3], "2/3");
  // Negative health is printed as it is, not held at zero.
  g_hud.SetHealth(-5);
  g_hud.SetAmmo(7, 120);
  EXPECT_STREQ(g_hud.status.health_text, "-5");
  EXPECT_STREQ(g_hud.status.ammo_text, "7/120");
}

// ---- text lists ----

TEST_F(HudStateTest, SubtitleDurations) {
  Texts({{1, "0123456789"}, {2, "x"}, {3, "ab"}});
  struct Case {
    uint32_t id, duration, shown_ms;
  };
  // Without a duration a subtitle gets 2000 ms and 40 more per character: ten characters give
  // 2400, two give 2080. A duration that is given counts as it stands but is raised to at least
  // 2000, as the first case shows.
  const Case cases[] = {{1, 500, 2000}, {1, 0, 2400}, {1, 3000, 3000}, {3, 0, 2080}};
  for (const Case& c : cases) {
    // With true the call replaces what is in the list, which is why one message is found each
    // time.
    g_hud.AddSubtitle(c.id, c.duration, true);
    ASSERT_EQ(g_hud.hud_texts.messages.size(), 1u);
    EXPECT_EQ(g_hud.hud_texts.messages[0].remaining_ms, c.shown_ms);
  }
  g_hud.ClearMessages();
  // Hidden first, so the last check shows that a text that is too short or missing does not bring
  // the element back.
  g_hud.HideElements(kHudMessages);
  g_hud.AddSubtitle(2, 0, false);   // one character
  g_hud.AddSubtitle(99, 0, false);  // missing
  EXPECT_TRUE(g_hud.hud_texts.messages.empty());
  EXPECT_FALSE(g_hud.IsShown(kHudMessages));
}

TEST_F(HudStateTest, LongTextsWrapIntoLines) {
  // The font advances 8 per glyph at size 20; 22 at an 800-wide screen wraps at 720.
  std::string words;
  // 153 characters at 8 * 22 / 20 = 8.8 each are about 1346 wide, so one line of 720 cannot hold
  // them.
  for (int i = 0; i < 30; ++i) words += "word ";
  words += "end";
  Texts({{1, words}, {2, "one~two"}});
  g_hud.AddSubtitle(1, 0, false);
  const auto& lines = g_hud.hud_texts.messages;
  ASSERT_GT(lines.size(), 1u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_NE(lines[i].end, nullptr);
    // The lines are ranges in one string, not copies. The break falls on a space, which belongs to
    // neither line, so the next one starts one character further on. A null end means that the
    // line runs to the end of the string.
    EXPECT_EQ(lines[i + 1].start, lines[i].end + 1);
  }
  EXPECT_EQ(lines.back().end, nullptr);
  // The seven characters of "one~two" count with the tilde, which gives 2780 ms. The tilde itself
  // then forces the line break.
  EXPECT_EQ(g_hud.AddObjective(2), 7u * 40 + 2500);
  ASSERT_EQ(g_hud.hud_texts.objectives.size(), 2u);
  EXPECT_EQ(std::string(g_hud.hud_texts.objectives[1].start), "two");
  EXPECT_TRUE(g_hud.IsShown(kHudObjectives));
  g_hud.SetObjectivesTime(3000);
  EXPECT_EQ(g_hud.hud_texts.objectives[0].remaining_ms, 3000u);
  g_hud.Tick(2999);
  EXPECT_EQ(g_hud.hud_texts.objectives.size(), 2u);
  // One millisecond was left and two pass. The remaining time is unsigned, so it must be compared
  // before it is reduced, or it would wrap to a huge value.
  g_hud.Tick(2);
  EXPECT_TRUE(g_hud.hud_texts.objectives.empty());
}

TEST_F(HudStateTest, RecorderTextsStayUntilCleared) {
  Texts({{5, "Cut"}});
  g_hud.ShowRecorderText(5, 0);
  // Unlike a subtitle, this text does not age; it takes a call with id 0 to remove it.
  g_hud.Tick(100000);
  EXPECT_EQ(g_hud.hud_texts.messages.size(), 1u);
  g_hud.ShowRecorderText(0, 0);
  EXPECT_TRUE(g_hud.hud_texts.messages.empty());
}

TEST_F(HudStateTest, TheSixthConsoleLineReplacesTheOldest) {
  for (int i = 1; i <= 6; ++i)
    g_hud.AddConsoleText(("line " + std::to_string(i)).c_str(), 0xFF00FF00u);
  // A null text is ignored, so the count and the order below are those of the six lines.
  g_hud.AddConsoleText(nullptr, 0);
  const S_hud_texts& t = g_hud.hud_texts;
  EXPECT_EQ(t.console_count, 5);
  // The five places form a ring. The sixth line takes the place of the first and console_start
  // moves on to the second, so the newest line is at (start + 4) % 5.
  EXPECT_STREQ(t.console[t.console_start].text, "line 2");
  EXPECT_STREQ(t.console[(t.console_start + 4) % 5].text, "line 6");
  // The top byte of the given colour is dropped when the line is stored.
  EXPECT_EQ(t.console[0].colour, 0x0000FF00u);
  const std::string long_line(100, 'x');
  g_hud.AddConsoleText(long_line.c_str(), 0);
  // 63 characters and the terminator; the rest of a longer line is cut off.
  EXPECT_EQ(std::string(t.console[(t.console_start + 4) % 5].text), std::string(63, 'x'));
  g_hud.Tick(5000);  // all run out; one leaves per frame
  EXPECT_EQ(t.console_count, 4);
  g_hud.Tick(0);
  EXPECT_EQ(t.console_count, 3);
}

TEST_F(HudStateTest, TimedTextsParseTheirHeader) {
  // The header holds the start, the duration, x and y in percent of the screen and a letter for
  // the alignment, and ends at the first tilde. 50,50 is (400, 300) on 800x600 and 10,20 is (80,
  // 120). A caret before a line makes it a title of size 40 instead of 27.
  Texts({{10, "0,3000,50,50,C~^Title~line"},
         {11, "500,2000,10,20,R~Right"},
         {12, "0~no comma"},
         {13, "centred"}});
  g_hud.AddIntroSubtitles(9, 13);
  ASSERT_EQ(g_hud.hud_texts.schedule.size(), 4u);
  g_hud.Tick(100);  // 10 and 12 are due, 100 ms overshot
  const auto& timed = g_hud.hud_texts.timed;
  ASSERT_EQ(timed.size(), 3u);
  const float title = g_hud.MeasureText("Title", 40, 0);
  EXPECT_FLOAT_EQ(timed[0].size, 40);
  EXPECT_FLOAT_EQ(timed[0].x, 400 - title / 2);
  EXPECT_FLOAT_EQ(timed[0].y, 300);
  // The 100 ms by which the frame overshot the start are taken off the 3000 and counted as age, so
  // the frame length does not stretch the text.
  EXPECT_FLOAT_EQ(timed[0].remaining_s, 2.9f);
  EXPECT_FLOAT_EQ(timed[0].age_s, 0.1f);
  EXPECT_EQ(std::string(timed[0].start, timed[0].end), "Title");
  EXPECT_FLOAT_EQ(timed[1].size, 27);
  // The second line stands one title height below the first: 300 + 40.
  EXPECT_FLOAT_EQ(timed[1].y, 340);
  EXPECT_EQ(timed[1].end, nullptr);
  EXPECT_NEAR(timed[2].remaining_s, 0.00001f, 1e-6);  // no comma: gone next frame
  g_hud.Tick(300);
  ASSERT_EQ(timed.size(), 2u);
  g_hud.Tick(100);  // 11 is due at 500
  ASSERT_EQ(timed.size(), 3u);
  // R makes x the right edge, so the width is subtracted from 80.
  EXPECT_NEAR(timed[2].x, 80 - g_hud.MeasureText("Right", 27, 0), 1e-4);
  EXPECT_FLOAT_EQ(timed[2].y, 120);

  g_hud.AddCentredText(13);
  EXPECT_FLOAT_EQ(timed.back().x, 400 - g_hud.MeasureText("centred", 25, 0) / 2);
  EXPECT_FLOAT_EQ(timed.back().remaining_s, 4.0f);
  g_hud.ClearTimedTexts();
  EXPECT_TRUE(timed.empty());
}

// A header field that is no finite number counts as missing: the text does
// not stay for good, nor go off to nowhere.
TEST_F(HudStateTest, ATimedTextHeaderOfNoNumbersCountsAsMissing) {
  // A NaN or infinite duration would never be found to have run out, and such a position could not
  // be drawn.
  Texts({{20, "0,nan,inf,50,C~line"}, {21, "0,inf,10,-inf~line"}});
  g_hud.ShowTimedText(20, 0);
  g_hud.ShowTimedText(21, 0);
  const auto& timed = g_hud.hud_texts.timed;
  ASSERT_EQ(timed.size(), 2u);
  for (const S_timed_text& t : timed) {
    EXPECT_NEAR(t.remaining_s, 0.0f, 1e-4);  // an end of 0
    EXPECT_TRUE(std::isfinite(t.x));
    EXPECT_TRUE(std::isfinite(t.y));
  }
  // The 10 percent is still used although its neighbours are refused, so a bad field does not
  // spoil the others. Without a letter x is the left edge.
  EXPECT_FLOAT_EQ(timed[1].x, 80);
  EXPECT_FLOAT_EQ(timed[1].y, 0);
  g_hud.Tick(16);
  EXPECT_TRUE(timed.empty());
}

TEST_F(HudStateTest, TheCentreMessageRunsOut) {
  const std::string text(200, 'm');
  g_hud.ShowCenterMessage(text.c_str(), 2.0f);
  // 127 characters and the terminator; the other 73 are dropped.
  EXPECT_EQ(std::string(g_hud.hud_texts.centre).size(), 127u);
  // The full two seconds still count as shown; only the next millisecond hides the message.
  g_hud.Tick(2000);
  EXPECT_TRUE(g_hud.IsShown(kHudCentreMessage));
  g_hud.Tick(1);
  EXPECT_FALSE(g_hud.IsShown(kHudCentreMessage));
}

}  // namespace
}  // namespace ui_test
