// Drawing the HUD, read back from YGraph's record: what the shown-elements
// word brings and hides, the status panel's rows and digits, the dashboard,
// crosshair, scope, start lights, the radar with its clip, the compass, the
// map window and the text lists' positions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game/framework/profile.h"
#include "game/navigation/collision_world.h"
#include "game/vehicle/car.h"
#include "platform/texture_writer.h"
#include "platform/y3d_frame.h"
#include "tests/game/ui/ui_fixture.h"
#include "tests/support/hud_fonts.h"

namespace ui_test {
namespace {

// Draws single HUD frames and checks them through the calls the graphics layer recorded, so no
// pixels are compared. A test puts state into the global HUD, the profile options and the
// fixture's view, then calls DrawOnce, which clears the record, draws and returns the draw calls
// in order. WithTexture and TextDraws pick from that list by texture name, and the tests then
// check vertex positions, texture coordinates, colours and primitive counts. The HUD and the
// profile outlive a single test, so SetUp loads and lays out the HUD afresh and TearDown puts the
// options back.
std::vector<uint8_t> DrawTestTga() {
  return WriteTga32(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
}
// An opaque grey 2 by 2 picture is enough, because the tests look at a texture's name and the
// coordinates used with it, not at its content.
std::vector<uint8_t> DrawTestBmp() {
  return WriteBmp24(2, 2, std::vector<uint32_t>(4, 0xFF808080u));
}

// In the recorded vertices a quad takes six entries, two triangles: entry 0 is a corner, entry 1
// its neighbour along the first edge and entry 4 the corner opposite entry 0. The tests rely on
// this order when they read edges and middles.
class HudDrawTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // The picture files have to exist before the two load calls below. The draws are later found
    // by these same names.
    for (const char* name : {"logoplay.bmp", "2sight.bmp", "2sight+.bmp", "racestart.bmp",
                             "racewrong.bmp", "2blood.bmp", "2blood+.bmp", "radarclp.bmp"})
      Write(name, DrawTestBmp());
    for (const char* name :
         {"1int.tga", "1numbers.tga", "0textura.tga", "2intbenal.tga", "2int.tga", "2intauto.tga"})
      Write(name, DrawTestTga());
    g_profile.Options().switches[0] = 0;
    g_hud.LoadResources();
    g_hud.LoadDashboardTextures();
    for (int font = 0; font < 4; ++font) fixtures::InstallHudFont(font);
    g_hud.SetupLayout();
    view.has_camera = true;
    g_ygraph->ClearRecord();
  }
  // The compass target is dropped first, which gives up the HUD's reference to a test's frame
  // before the base fixture tears down.
  void TearDown() override {
    g_hud.SetCompassTarget(nullptr);
    g_profile.Options() = S_profile_options{};
    UiTest::TearDown();
  }

  // The draws (plain and indexed) of the last Draw, oldest first.
  std::vector<S_ygraph_call> DrawOnce() {
    // Without this the list would also hold the calls of earlier frames, and tests that draw
    // several times would count them again.
    g_ygraph->ClearRecord();
    g_hud.Draw(view);
    std::vector<S_ygraph_call> out;
    for (const S_ygraph_call& c : g_ygraph->Calls())
      if (c.call == YGraphCall::kDrawPrimitives || c.call == YGraphCall::kDrawIndexedPrimitives)
        out.push_back(c);
    return out;
  }
  // Matches the whole name and keeps the drawing order, so a test can tell the first use of a
  // texture from the second. An empty result means nothing was drawn with it.
  static std::vector<S_ygraph_call> WithTexture(const std::vector<S_ygraph_call>& draws,
                                                const std::string& name) {
    std::vector<S_ygraph_call> out;
    for (const S_ygraph_call& c : draws)
      if (c.text == name) out.push_back(c);
    return out;
  }
  // Text is recognised as an indexed draw with no texture name. The panel's icons are indexed too,
  // but they carry the atlas name and so are not counted.
  static int TextDraws(const std::vector<S_ygraph_call>& draws) {
    int n = 0;
    for (const S_ygraph_call& c : draws)
      n += c.call == YGraphCall::kDrawIndexedPrimitives && c.text.empty();
    return n;
  }

  S_hud_view view;
};

TEST_F(HudDrawTest, TheLogoComesWithAnyBitButTheMenuBit) {
  struct Case {
    uint32_t word;
    bool logo;
  };
  // 0x1 alone brings no logo, yet 0x8001 does: the menu bit does not count towards showing the
  // logo, but it does not suppress it either.
  const Case cases[] = {{0x0, false}, {0x1, false}, {0x4, true}, {0x8001, true}, {0x4000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    g_hud.SetShowFlags(c.word);
    const std::vector<S_ygraph_call> logo = WithTexture(DrawOnce(), "logoplay.bmp");
    ASSERT_EQ(logo.size(), c.logo ? 1u : 0u);
    if (c.logo) {
      EXPECT_FLOAT_EQ(logo[0].vertices[0].x, 687);  // no left offset
      EXPECT_FLOAT_EQ(logo[0].vertices[4].y, 148);
    }
  }
}

TEST_F(HudDrawTest, TheMenuBitHidesTheMissionTextsButNotTheFadesAndTimedTexts) {
  g_profile.Options().switches[3] = 1;  // subtitles on
  g_profile.Options().screen_values[0] = 1.0f;
  g_hud.AddConsoleText("console", 0xFFFFFF);
  static const char kLine[] = "line";
  g_hud.hud_texts.messages.push_back({kLine, nullptr, 0, 1000});
  g_hud.hud_texts.objectives.push_back({kLine, nullptr, 0, 1000});
  g_hud.hud_texts.timed.push_back({10, 10, 27, kLine, nullptr, 1.0f, 1.0f});
  g_hud.status.level_fade = 255;
  g_hud.AddBloodMark(400, 300, 50);
  g_hud.FadeBars(true, 0);
  g_hud.FadeScreen(true, 0, 0);
  // These bits are added to the shown-elements word, and the loop below switches only the menu
  // bit, so both passes draw from otherwise equal state.
  g_hud.ShowElements(kHudSniperScope | kHudObjectives | kHudMessages);

  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu);
    if (menu)
      g_hud.ShowElements(kHudMenuMode);
    else
      g_hud.HideElements(kHudMenuMode);
    const std::vector<S_ygraph_call> draws = DrawOnce();
    // Console, objective, subtitle and timed text; only the timed text in a menu.
    EXPECT_EQ(TextDraws(draws), menu ? 1 : 4);
    EXPECT_EQ(WithTexture(draws, "1int.tga").size(), menu ? 0u : 1u);  // the level icon
    EXPECT_EQ(WithTexture(draws, "2blood.bmp").size(), 1u);
    EXPECT_EQ(WithTexture(draws, "2sight.bmp").size(), 1u);
    // Triangles are added up over the calls, so the check does not depend on how the quads are
    // split into batches. Both passes must give the same 12, since fades and scope stay in a menu.
    int untextured_triangles = 0;
    for (const S_ygraph_call& c : draws)
      if (c.call == YGraphCall::kDrawPrimitives && c.text.empty() && c.i[0] == kPrimTriangleList)
        untextured_triangles += c.i[1];
    EXPECT_EQ(untextured_triangles, 4 + 6 + 2);  // bars, scope bars, screen fade
  }
}

TEST_F(HudDrawTest, TheSubtitlesFollowTheProfileOption) {
  static const char kLine[] = "words";
  // The third field is a delay: the second line still has 300 to wait, so with the option on only
  // the first is drawn.
  g_hud.hud_texts.messages = {{kLine, nullptr, 0, 5000}, {kLine, nullptr, 300, 5000}};
  for (uint8_t option : {0, 1}) {
    g_profile.Options().switches[3] = option;
    EXPECT_EQ(TextDraws(DrawOnce()), option ? 1 : 0);  // the delayed line waits
  }
}

TEST_F(HudDrawTest, WingmanRowsCloseUpInTheStatusPanel) {
  // Wingman 1 is left out on purpose, so that wingman 2 has a gap to close.
  g_hud.SetShowFlags(kHudStatusPanel | (kHudWingman0 << 0) | (kHudWingman0 << 2));
  g_hud.SetWingmanIndicator(0, 3);
  g_hud.SetWingmanIndicator(2, 5);
  g_hud.SetWingmanHealth(0, 7);
  g_hud.SetWingmanHealth(2, 42);
  g_hud.SetHealth(100);
  g_hud.status.level_fade = 255;
  const std::vector<S_ygraph_call> draws = DrawOnce();
  const std::vector<S_ygraph_call> atlas = WithTexture(draws, "1int.tga");
  ASSERT_EQ(atlas.size(), 2u);  // the panel's icons, then the level icon
  const S_ygraph_call& icons = atlas[0];
  EXPECT_EQ(icons.call, YGraphCall::kDrawIndexedPrimitives);
  // Two triangles for each of the three icons: the player's own row and the two wingmen.
  ASSERT_EQ(icons.i[1], 6);  // three quads
  EXPECT_EQ(icons.i[2], 18);
  // Rows 0, 1 and 2 (wingman 2 takes row 2); icon b picks its texture row.
  const float top[3] = {568, 542, 516};
  const int icon[3] = {0, 3, 5};
  for (int q = 0; q < 3; ++q) {
    SCOPED_TRACE(q);
    // The record holds vertices already expanded through the indices, so quad q starts at 6 * q.
    // The HUD's own panel buffer keeps four per quad.
    EXPECT_FLOAT_EQ(icons.vertices[6 * q].y, top[q]);
    EXPECT_FLOAT_EQ(icons.vertices[6 * q].x, 7);
    // Icon 3 starts at texel 73 + 69 = 142. The division is by a fixed 256 although the loaded
    // test texture is 2 by 2, so the atlas size is built into the HUD's coordinates.
    EXPECT_FLOAT_EQ(icons.vertices[6 * q].v, (73.0f + 23 * icon[q]) / 256);
  }
  // Three rows raise the level icon by three row steps.
  EXPECT_FLOAT_EQ(atlas[1].vertices[0].y, 552 - 78);

  const std::vector<S_ygraph_call> numbers = WithTexture(draws, "1numbers.tga");
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0].i[1], 2 * 6);  // 100, 7 and 42: six digits
}

TEST_F(HudDrawTest, PanelNumbersStepLeftAndNarrowAfterAOne) {
  struct Case {
    int32_t value;
    std::vector<float> x;  // left edges, ones digit first
    std::vector<int> digit;
  };
  // A digit normally moves the next one 9.9 to the left, a one only 5.5: 11 goes from 42 to 36.5,
  // while 100 goes from 42 to 32.1 and 22.2. Negative values are shown as a single 0.
  const Case cases[] = {
      {7, {42}, {7}},
      {11, {42, 36.5f}, {1, 1}},
      {100, {42, 32.1f, 22.2f}, {0, 0, 1}},
      {1234, {42, 32.1f, 22.2f}, {4, 3, 2}},  // the three lowest digits
      {-5, {42}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting the buffer over puts this number's first digit at vertex 0.
    g_hud.panel.quads = 0;
    g_hud.AddPanelNumber(1, c.value);
    ASSERT_EQ(g_hud.panel.quads, static_cast<int>(c.x.size()));
    for (size_t i = 0; i < c.x.size(); ++i) {
      const S_screen_vertex& tl = g_hud.panel.v[4 * i];
      EXPECT_NEAR(tl.x, c.x[i], 1e-4);
      EXPECT_FLOAT_EQ(tl.y, 546);
      EXPECT_FLOAT_EQ(tl.u, 11.0f * c.digit[i] / 128);
      // Each quad is 11 wide, more than the 9.9 step, so neighbouring digit quads overlap
      // slightly.
      EXPECT_FLOAT_EQ(g_hud.panel.v[4 * i + 3].x - tl.x, 11);
    }
  }
  // Ammunition 12/30: the spare from x = 112 leftwards, the slash, the loaded.
  g_hud.panel.quads = 0;
  g_hud.AddAmmoNumbers(12, 30);
  ASSERT_EQ(g_hud.panel.quads, 5);
  // The step here is 8.8. From the right the quads are 0 and 3 of the spare 30, the slash, then 2
  // and 1 of the loaded 12.
  const float xs[5] = {112, 103.2f, 94.4f, 85.6f, 76.8f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(g_hud.panel.v[4 * i].x, xs[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(g_hud.panel.v[4 * i].y, 571);
  }
  // Vertex 8 opens the third quad. 0.859375 is 110 / 128, so the slash sits in cell 10 of the
  // digit row, right after the 9.
  EXPECT_FLOAT_EQ(g_hud.panel.v[8].u, 0.859375f);  // the slash
}

TEST_F(HudDrawTest, TheCrosshairFollowsTheStyleOptionAndTheCameraMode) {
  struct Case {
    uint32_t style;
    uint32_t camera_flags;
    int lines;
  };
  // Style 2 draws the lines of styles 0 and 1 together, 4 + 1. Camera flag 0x8 hides the
  // crosshair, whereas 0x4 leaves all five lines.
  const Case cases[] = {{0, 0, 4}, {1, 0, 1}, {2, 0, 5}, {0, 0x8, 0}, {2, 0x4, 5}};
  g_hud.SetShowFlags(kHudCrosshair);
  g_hud.SetCrosshairSpread(2.0f);
  for (const Case& c : cases) {
    // Style and flags are packed into one number so a failure names its case: style 2 with flag
    // 0x4 shows as 36.
    SCOPED_TRACE(c.style * 16 + c.camera_flags);
    g_profile.Options().hud_value = c.style;
    view.mode_flags = c.camera_flags;
    int lines = 0;
    std::vector<S_drawn_vertex> v;
    for (const S_ygraph_call& d : DrawOnce())
      if (d.i[0] == kPrimLineList) {
        lines += d.i[1];
        v = d.vertices;
      }
    EXPECT_EQ(lines, c.lines);
    if (c.lines == 4) {
      EXPECT_FLOAT_EQ(v[0].x, 400 - 8 - 10);  // gap spread x 4, arm 10
      EXPECT_FLOAT_EQ(v[1].x, 400 - 8);
    }
  }
}

TEST_F(HudDrawTest, TheScopeTopEdgeRunsStraightAcross) {
  g_hud.SetShowFlags(kHudSniperScope);
  const std::vector<S_ygraph_call> sight = WithTexture(DrawOnce(), "2sight.bmp");
  ASSERT_EQ(sight.size(), 1u);
  const std::vector<S_drawn_vertex>& v = sight[0].vertices;
  EXPECT_FLOAT_EQ(v[0].y, -2);
  EXPECT_FLOAT_EQ(v[1].x, 803);
  EXPECT_FLOAT_EQ(v[1].y, -2);
  EXPECT_FLOAT_EQ(v[4].y, 603);
  // The quad is 605 high and shows the middle three quarters of the texture, from 0.125 to 0.875.
  EXPECT_FLOAT_EQ(v[0].v, 0.125f);
  EXPECT_FLOAT_EQ(v[4].v, 0.875f);
}

TEST_F(HudDrawTest, TheDashboardDrawsItsQuadsNeedlesAndLamps) {
  g_hud.SetShowFlags(kHudDashboard);
  g_hud.SetGearDisplay(2, true);
  g_hud.SetCarInstruments(10, 0.5f, 0.01f, 1234);  // nearly empty: the warning lamp
  for (bool lamp : {false, true}) {
    if (lamp) g_hud.ShowElements(kHudDashboardLamp);
    const std::vector<S_ygraph_call> draws = DrawOnce();
    const std::vector<S_ygraph_call> dial = WithTexture(draws, "2int.tga");
    ASSERT_EQ(dial.size(), 1u);
    // Seven quads make 14 triangles, and the lamp bit adds an eighth quad to the same call.
    EXPECT_EQ(dial[0].i[1], lamp ? 16 : 14);
    // The first odometer cell shows a window of the digit column.
    const float v0 = g_hud.car_display.odometer_offset[0] / 256.0f;
    // Vertex 12 begins the third quad. The expected value is read from the HUD's own offset, so
    // this checks that the drawing follows it, not how the offset is worked out.
    EXPECT_FLOAT_EQ(dial[0].vertices[12].v, v0);
    const std::vector<S_ygraph_call> gearbox = WithTexture(draws, "2intauto.tga");
    ASSERT_EQ(gearbox.size(), 1u);
    EXPECT_FLOAT_EQ(gearbox[0].vertices[1].u, 0.5f);  // automatic: the left half
    EXPECT_EQ(WithTexture(draws, "2intbenal.tga").size(), 1u);
  }
  // Refuelled, the warning lamp goes out.
  g_hud.SetCarInstruments(10, 0.5f, 0.5f, 1234);
  EXPECT_EQ(WithTexture(DrawOnce(), "2intbenal.tga").size(), 0u);
}

TEST_F(HudDrawTest, StartLightsShrinkAndFadeFromTheMiddle) {
  g_hud.SetRaceStart(0);
  g_hud.SetRaceStart(2);
  g_hud.Tick(1000);
  g_hud.SetRaceStart(3);  // light 2 goes on fading; light 3 starts whole
  const std::vector<S_ygraph_call> lights = WithTexture(DrawOnce(), "racestart.bmp");
  ASSERT_EQ(lights.size(), 2u);
  // Light 2 (lower left quarter), shrunk and faded; light 3 whole, centred on 400.
  EXPECT_FLOAT_EQ(lights[0].vertices[0].u, 0.0f);
  EXPECT_FLOAT_EQ(lights[0].vertices[0].v, 0.5f);
  // After 1000 the light is down to 0.4 of its size and opacity: 256 * 0.4 = 102.4 wide, and alpha
  // 255 * 0.4 = 102.
  EXPECT_NEAR(lights[0].vertices[1].x - lights[0].vertices[0].x, 256 * 0.4f, 1e-3);
  EXPECT_NEAR(lights[0].vertices[0].color >> 24, 102u, 1);
  EXPECT_FLOAT_EQ(lights[1].vertices[0].u, 0.5f);
  // A whole light is 256 wide, so centred on 400 it starts at 400 - 128 = 272.
  EXPECT_FLOAT_EQ(lights[1].vertices[0].x, 272);
  EXPECT_FLOAT_EQ(lights[1].vertices[0].y, 20);
  EXPECT_EQ(lights[1].vertices[0].color >> 24, 255u);
  g_hud.Tick(1000);
  // Light 3 has now aged by 1000 itself and is the one still drawn.
  EXPECT_EQ(WithTexture(DrawOnce(), "racestart.bmp").size(), 1u);  // light 2 is gone
}

TEST_F(HudDrawTest, TheRadarClipsToItsSquareAndPlacesTrainCarsAroundTheView) {
  g_hud.SetShowFlags(kHudRadar);
  S_coll_volume train;
  train.box_min = S_vector(-1, 0, 9);
  train.box_max = S_vector(1, 2, 11);
  // As a 32-bit colour -256 is 0xFFFFFF00, the value by which the loop below finds the train's
  // quad.
  g_hud.AddTrainMark(&train, -256);
  g_hud.AddTrainMark(&train, -256);  // once
  ASSERT_EQ(g_hud.marks.trains.size(), 1u);
  // A value the HUD does not use is planted, so the check at the end can tell the HUD's own 1 from
  // a state that was merely left alone.
  g_y3d_driver->SetState(3, 7);
  struct Case {
    S_vector forward;
    float x, y;  // where the train's middle lands
  };
  // The box's middle is 10 units along +z from the view and lands 9 away from the radar's centre
  // at 101, a scale of 0.9 per unit.
  const Case cases[] = {
      {S_vector(0, 0, 1), 101, 101 - 9},  // ahead: up
      {S_vector(1, 0, 0), 101 - 9, 101},  // to the left when looking along +x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forward.x);
    view.camera.SetDir(c.forward, 0);
    const std::vector<S_ygraph_call> draws = DrawOnce();
    const S_ygraph_call* quad = nullptr;
    for (const S_ygraph_call& d : draws)
      if (!d.vertices.empty() && d.vertices[0].color == 0xFFFFFF00u) quad = &d;
    ASSERT_NE(quad, nullptr);
    EXPECT_NEAR((quad->vertices[0].x + quad->vertices[4].x) / 2, c.x, 1e-3);
    EXPECT_NEAR((quad->vertices[0].y + quad->vertices[4].y) / 2, c.y, 1e-3);
    EXPECT_FLOAT_EQ(quad->vertices[0].z, 0.2f);
  }
  // The record still holds the last case's frame, because DrawOnce clears it only at its start.
  // The radar sets one viewport for its square and one to restore the full area.
  std::vector<S_ygraph_viewport> viewports;
  for (const S_ygraph_call& c : CallsOf(YGraphCall::kSetViewport))
    viewports.push_back({c.i[0], c.i[1], c.i[2], c.i[3]});
  ASSERT_EQ(viewports.size(), 2u);
  EXPECT_EQ(viewports[0].x, 31);
  // 31 + 140 / 2 = 101, the centre that the train positions are measured from.
  EXPECT_EQ(viewports[0].width, 140);
  EXPECT_EQ(viewports[1].x, 0);              // restored
  EXPECT_EQ(g_y3d_driver->GetState(3), 1u);  // the HUD's own state at its end
  g_hud.RemoveTrainMark(&train);
  EXPECT_TRUE(g_hud.marks.trains.empty());
}

// A marked car shows while its frame is on, or always when it is the car
// the radar is centred on.
TEST_F(HudDrawTest, MarkedCarsShowWhileOnOrWhenShown) {
  Y3D_frame* frame = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
  frame->SetOn(false);
  C_car car;
  car.frame = frame;
  g_hud.AddMapMark(&car, 0x00FF00);
  g_hud.SetShowFlags(kHudRadar);
  auto marked = [&] {
    int n = 0;
    for (const S_ygraph_call& d : DrawOnce())
      n += !d.vertices.empty() && d.vertices[0].color == 0xFF00FF00u;
    return n;
  };
  EXPECT_EQ(marked(), 0);
  g_hud.SetShownCar(&car);
  EXPECT_EQ(marked(), 1);
  g_hud.SetShownCar(nullptr);
  frame->SetOn(true);
  EXPECT_EQ(marked(), 1);
  // The mark refers to a car that is local to this test, so it is removed before the car goes out
  // of scope.
  g_hud.ForgetActor(&car);
  EXPECT_EQ(marked(), 0);
  // The pointer is taken out of the car before the reference is released, so the car is not
  // destroyed while still pointing at the frame.
  car.frame = nullptr;
  frame->Release();
}

TEST_F(HudDrawTest, RacePathsAreClosedStripsDrawnOnlyInPairs) {
  // The heights 1, 2 and 3 differ from the z values, so the checks can tell which axis each path
  // takes for its second coordinate.
  const S_vector nodes[3] = {S_vector(0, 1, 10), S_vector(10, 2, 10), S_vector(10, 3, 0)};
  g_hud.SetRacePath(nodes, 3);
  ASSERT_EQ(g_hud.race.path[0].vertices.size(), 4u);
  EXPECT_FLOAT_EQ(g_hud.race.path[0].vertices[3].x, 0);   // back to the first node
  EXPECT_FLOAT_EQ(g_hud.race.path[0].vertices[1].y, 10);  // from (x, z)
  EXPECT_EQ(g_hud.race.path[0].vertices[0].color, 0x7FFFFF7Fu);
  g_hud.SetShowFlags(kHudRadar);
  auto strips = [&] {
    int n = 0;
    for (const S_ygraph_call& d : DrawOnce()) n += d.i[0] == kPrimLineStrip;
    return n;
  };
  // One path alone draws nothing, even though it has vertices.
  EXPECT_EQ(strips(), 0);
  g_hud.SetRacePath2(nodes, 3);
  EXPECT_FLOAT_EQ(g_hud.race.path[1].vertices[1].y, 2);  // from (x, y)
  EXPECT_EQ(strips(), 2);
  g_hud.SetRacePath2(nodes, 1);  // too few: no path
  EXPECT_TRUE(g_hud.race.path[1].vertices.empty());
  // Emptying the second path also stops the first from being drawn.
  EXPECT_EQ(strips(), 0);
}

TEST_F(HudDrawTest, TheCompassNeedlePointsTowardTheTarget) {
  Y3D_frame* target = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
  g_hud.SetCompassTarget(target);
  target->Release();  // the HUD holds its own reference
  g_hud.SetShowFlags(kHudCompass);
  struct Case {
    S_vector at;
    float dx, dy;  // the needle's direction on the screen
  };
  const Case cases[] = {
      {S_vector(0, 0, 10), 0, -1}, {S_vector(10, 0, 0), 1, 0}, {S_vector(-10, 0, 0), -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    SetFramePos(target, c.at);
    // The frame is updated after each move so that its world position is current when the needle
    // is drawn.
    target->Update();
    const std::vector<S_ygraph_call> atlas = WithTexture(DrawOnce(), "1int.tga");
    ASSERT_EQ(atlas.size(), 1u);
    const std::vector<S_drawn_vertex>& v = atlas[0].vertices;
    // Vertices 0 to 5 are the compass quad and 6 to 11 the needle. Entries 7 and 10 are the tip's
    // corners, 6 and 8 the tail's.
    ASSERT_EQ(v.size(), 12u);
    // Tip minus tail of the needle quad.
    const float dx = (v[7].x + v[10].x) / 2 - (v[6].x + v[8].x) / 2;
    const float dy = (v[7].y + v[10].y) / 2 - (v[6].y + v[8].y) / 2;
    // The needle is 40 long, so dividing by 40 leaves a unit direction to compare with the case.
    EXPECT_NEAR(dx / 40, c.dx, 1e-4);
    EXPECT_NEAR(dy / 40, c.dy, 1e-4);
    EXPECT_NEAR((v[6].x + v[10].x) / 2, 25, 1e-4);  // centred on the compass
  }
  g_hud.SetCompassTarget(nullptr);
  EXPECT_FALSE(g_hud.IsShown(kHudCompass));
}

TEST_F(HudDrawTest, TheMapWindowShowsThePlayerOrSaysTheMapIsUnavailable) {
  g_hud.textures.map = g_hud.textures.textura;
  // The same texture now stands in two of the HUD's fields, so it gets a second reference for the
  // second one.
  g_hud.textures.map->AddRef();
  g_hud.EnableMap(true);
  g_hud.map_unavailable_text = "no map";
  g_hud.SetShowFlags(kHudMapWindow);
  struct Case {
    S_vector at;
    bool on_map;
    float u0, v0;
  };
  // The window covers 0.4 by 0.55 of the map, centred on the player. At x = 1000 the left edge
  // stops at 1 - 0.4 = 0.6. At x = -4000 it stops at 0 with the player off the map.
  const Case cases[] = {
      {S_vector(0, 0, 0), true, 0.7346424f - 0.2f, 0.470246f - 0.275f},
      {S_vector(1000, 0, 0), true, 0.6f, 0.470246f - 0.275f},  // the window stops at the edge
      {S_vector(-4000, 0, 0), false, 0, 0.470246f - 0.275f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    view.camera.SetPos(c.at);
    const std::vector<S_ygraph_call> draws = DrawOnce();
    const std::vector<S_ygraph_call> map = WithTexture(draws, "0textura.tga");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_NEAR(map[0].vertices[0].u, c.u0, 1e-5);
    EXPECT_NEAR(map[0].vertices[0].v, c.v0, 1e-5);
    EXPECT_FLOAT_EQ(map[0].vertices[0].x, 80);  // 0.1 of the area
    EXPECT_FLOAT_EQ(map[0].vertices[0].y, 78);
    EXPECT_EQ(map[0].vertices[0].color, 0x7FFFFFFFu);
    // Off the map the picture is still drawn, with the message as one extra text.
    EXPECT_EQ(TextDraws(draws), c.on_map ? 0 : 1);
  }
  // Without the map allowed the window stays shut.
  g_hud.EnableMap(false);
  EXPECT_TRUE(WithTexture(DrawOnce(), "0textura.tga").empty());
}

TEST_F(HudDrawTest, ObjectivesStackUpwardAndFadeInTheirLastMoments) {
  static const char kA[] = "a", kB[] = "b";
  g_hud.hud_texts.objectives = {{kA, nullptr, 0, 5000}, {kB, nullptr, 0, 100}};
  g_hud.ShowElements(kHudObjectives);
  const std::vector<S_ygraph_call> draws = DrawOnce();
  ASSERT_EQ(TextDraws(draws), 2);
  std::vector<const S_ygraph_call*> texts;
  for (const S_ygraph_call& d : draws)
    if (d.call == YGraphCall::kDrawIndexedPrimitives) texts.push_back(&d);
  // Two lines: the last at 190 + 22, the first 22 above it.
  EXPECT_LT(texts[0]->vertices[0].y, texts[1]->vertices[0].y);
  EXPECT_NEAR(texts[1]->vertices[0].y - texts[0]->vertices[0].y, 22, 1e-4);
  EXPECT_EQ(texts[0]->vertices[0].color >> 24, 255u);
  // The remaining time serves as the alpha once it is low: 100 left gives 100, while 5000 left is
  // held at 255.
  EXPECT_EQ(texts[1]->vertices[0].color >> 24, 100u);
  // An empty list drops the bit.
  g_hud.ClearObjectives();
  DrawOnce();
  EXPECT_FALSE(g_hud.IsShown(kHudObjectives));
}

}  // namespace
}  // namespace ui_test
