// The menus' drawing primitives, the clipping viewport, and the resources
// every screen shares: loaded once with the first screen, gone with the last.
#include <gtest/gtest.h>

#include <limits>

#include "game/ui/menu_screen.h"
#include "platform/media_file.h"
#include "platform/texture_writer.h"
#include "platform/y3d_sound.h"
#include "tests/game/ui/ui_fixture.h"

namespace ui_test {
namespace {

// The tests read back the calls recorded by g_ygraph instead of looking at pixels. TheDraw insists
// on a single draw, so a test clears the record before each new shape it checks.
class MenuDrawTest : public UiTest {
protected:
  // The one draw recorded since the last ClearRecord.
  static S_ygraph_call TheDraw() {
    std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawPrimitives);
    EXPECT_EQ(draws.size(), 1u);
    // A function that returns a value cannot use ASSERT, so the test runs on after a wrong count;
    // the empty call keeps it from indexing an empty list.
    return draws.empty() ? S_ygraph_call{} : draws[0];
  }
  static void ExpectPoints(const S_ygraph_call& d, const std::vector<std::pair<float, float>>& xy) {
    // This must stop before the loop when the counts differ, because the loop indexes both lists.
    // It leaves just this helper, and the calling test goes on.
    ASSERT_EQ(d.vertices.size(), xy.size());
    for (size_t i = 0; i < xy.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(d.vertices[i].x, xy[i].first);
      EXPECT_FLOAT_EQ(d.vertices[i].y, xy[i].second);
    }
  }
};

// A screen with nothing but a name; its lifetime alone drives the loading and release of the
// shared resources in the last test.
class TestScreen : public C_menu_screen {
public:
  const char* GetName() override { return "test"; }
};

TEST_F(MenuDrawTest, LinesFramesAndArrowsGoThroughTheirCorners) {
  DrawMenuLine(0xFF00FF00u, 10, 20, 30, -5);
  S_ygraph_call d = TheDraw();
  EXPECT_EQ(d.i[0], kPrimLineList);
  EXPECT_EQ(d.i[1], 1);
  EXPECT_EQ(d.texture, nullptr);
  // The last two arguments are offsets and not an end point: 10 + 30 = 40 and 20 - 5 = 15, so a
  // negative height runs upwards.
  ExpectPoints(d, {{10, 20}, {40, 15}});
  EXPECT_EQ(d.vertices[0].color, 0xFF00FF00u);

  g_ygraph->ClearRecord();
  DrawMenuFrame(0xFFFFFFFFu, 10, 20, 30, 40);
  d = TheDraw();
  EXPECT_EQ(d.i[0], kPrimLineStrip);
  EXPECT_EQ(d.i[1], 4);
  // Four joined lines need five points, the last one repeating the first to close the frame.
  ExpectPoints(d, {{10, 20}, {40, 20}, {40, 60}, {10, 60}, {10, 20}});

  struct Arrow {
    int32_t direction;
    std::vector<std::pair<float, float>> corners;
  };
  // All four triangles list their corners clockwise as seen on the screen, so culling by winding
  // would treat them alike. Keep that order when changing a corner.
  const Arrow arrows[] = {
      {kArrowUp, {{30, 60}, {10, 60}, {20, 20}}},
      {kArrowDown, {{10, 20}, {30, 20}, {20, 60}}},
      {kArrowRight, {{10, 20}, {30, 40}, {10, 60}}},
      {kArrowLeft, {{30, 20}, {30, 60}, {10, 40}}},
  };
  for (const Arrow& a : arrows) {
    SCOPED_TRACE(a.direction);
    g_ygraph->ClearRecord();
    DrawMenuArrow(a.direction, 0xFF0000FFu, 10, 20, 20, 40);
    d = TheDraw();
    EXPECT_EQ(d.i[0], kPrimTriangleList);
    EXPECT_EQ(d.i[1], 1);
    ExpectPoints(d, a.corners);
  }
  g_ygraph->ClearRecord();
  DrawMenuArrow(4, 0xFF0000FFu, 10, 20, 20, 40);  // no such direction
  EXPECT_EQ(g_ygraph->Counts().draw_calls, 0u);
}

TEST_F(MenuDrawTest, BoxesAreStripsAndABarCutsItsTexture) {
  Y3D_texture* paper = Y3D_texture::Create("papir3.tga", "", 2, 64, 64, 32, false);
  struct Case {
    float fraction;
    float right, u_right;
  };
  // The texture is cut and not squeezed: at 0.25 the right edge is 10 + 80 * 0.25 = 30 and u there
  // is 0.25 too. At 0 a draw is still made, with both edges at x = 10.
  for (const Case& c : {Case{0.0f, 10, 0.0f}, Case{0.25f, 30, 0.25f}, Case{1.0f, 90, 1.0f}}) {
    SCOPED_TRACE(c.fraction);
    g_ygraph->ClearRecord();
    DrawMenuQuadPart(0x80FFFFFFu, paper, 10, 20, 80, 40, c.fraction);
    const S_ygraph_call d = TheDraw();
    EXPECT_EQ(d.i[0], kPrimTriangleStrip);
    EXPECT_EQ(d.i[1], 2);
    EXPECT_EQ(d.texture, paper);
    ExpectPoints(d, {{10, 20}, {c.right, 20}, {10, 60}, {c.right, 60}});
    EXPECT_FLOAT_EQ(d.vertices[1].u, c.u_right);
    EXPECT_FLOAT_EQ(d.vertices[3].v, 1.0f);
    EXPECT_FLOAT_EQ(d.vertices[0].u, 0.0f);
  }
  // A whole box is the bar at 1, texture (0, 0) .. (1, 1).
  const S_ygraph_call bar = TheDraw();
  g_ygraph->ClearRecord();
  DrawMenuQuad(0x80FFFFFFu, paper, 10, 20, 80, 40);
  const S_ygraph_call box = TheDraw();
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(box.vertices[i].x, bar.vertices[i].x);
    EXPECT_FLOAT_EQ(box.vertices[i].u, bar.vertices[i].u);
    EXPECT_FLOAT_EQ(box.vertices[i].v, bar.vertices[i].v);
  }
  g_ygraph->ClearRecord();
  DrawMenuQuad(0xFF000000u, nullptr, 0, 0, 5, 5);
  EXPECT_EQ(TheDraw().texture, nullptr);
  // Create gave the test a reference of its own. A texture left over here would show in the live
  // count that the last test compares with 0.
  paper->Release();
}

TEST_F(MenuDrawTest, ABevelIsTwoFramesOfSeparateLines) {
  struct Case {
    uint32_t flags;
    uint32_t outer_top_left, inner_top_left;
  };
  const uint32_t dark = 0xAF000000u, light = 0x3FFFFFFFu;
  // A sunken frame has its top and left dark and the other two sides light; a raised one is the
  // reverse. The two flags act on their own frames independently.
  const Case cases[] = {{0, light, light},
                        {kBevelOuterSunken, dark, light},
                        {kBevelInnerSunken, light, dark},
                        {kBevelOuterSunken | kBevelInnerSunken, dark, dark}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    g_ygraph->ClearRecord();
    DrawMenuBevel(c.flags, 10, 20, 30, 40);
    const S_ygraph_call d = TheDraw();
    EXPECT_EQ(d.i[0], kPrimLineList);
    EXPECT_EQ(d.i[1], 8);
    // The far edges are 10 + 30 = 40 and 20 + 40 = 60. The left side stands at x + 1 = 11, and the
    // inner frame moves in by one on all sides, to 12 .. 39 and 21 .. 59.
    ExpectPoints(d, {// outer: top, left, right, bottom
                     {11, 20},
                     {40, 20},
                     {11, 20},
                     {11, 60},
                     {40, 20},
                     {40, 60},
                     {11, 60},
                     {40, 60},
                     // inner, a pixel further in
                     {12, 21},
                     {39, 21},
                     {12, 21},
                     {12, 59},
                     {39, 21},
                     {39, 59},
                     {12, 59},
                     {39, 59}});
    for (int i = 0; i < 16; ++i) {
      // Eight vertices make one frame, and the first four of them are its top and left lines.
      // Vertex 13 is thus inner, and as 13 % 8 = 5 it belongs to the right side.
      const bool inner = i >= 8, top_left = (i % 8) < 4;
      const uint32_t tl = inner ? c.inner_top_left : c.outer_top_left;
      const uint32_t expected = top_left ? tl : (tl == dark ? light : dark);
      EXPECT_EQ(d.vertices[i].color, expected) << i;
      EXPECT_FLOAT_EQ(d.vertices[i].z, 0.5f);
      EXPECT_FLOAT_EQ(d.vertices[i].rhw, 2.0f);
    }
  }
}

TEST_F(MenuDrawTest, TheViewportStaysOnTheScreen) {
  InitScreen(1024, 768);
  struct Case {
    int32_t x, y, w, h;
    int32_t ex, ey, ew, eh;
  };
  // Clipping works on edges: a box from -10 with width 100 ends at 90, so 90 remains, and one from
  // 1000 on a screen of 1024 keeps 24. From -50 with width 20 the end is still off the screen,
  // which gives 0 and not a negative width.
  const Case cases[] = {
      {-10, -10, 5000, 5000, 0, 0, 1024, 768},
      {100, 50, 200, 100, 100, 50, 200, 100},
      // Off the left or top edge the far edges stay where they were.
      {-10, 0, 100, 100, 0, 0, 90, 100},
      {0, -30, 100, 100, 0, 0, 100, 70},
      {1000, 700, 100, 100, 1000, 700, 24, 68},
      {2000, 900, 10, 10, 2000, 900, 0, 0},  // wholly off the screen: nothing shows
      {-50, 0, 20, 20, 0, 0, 0, 20},
      {0, 0, INT32_MAX, INT32_MAX, 0, 0, 1024, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // The state is set to 1 in each pass so that the 0 expected below can come only from
    // SetMenuViewport.
    g_y3d_driver->SetState(3, 1);
    SetMenuViewport(c.x, c.y, c.w, c.h);
    S_ygraph_viewport v;
    g_ygraph->GetViewport(v);
    EXPECT_EQ(v.x, c.ex);
    EXPECT_EQ(v.y, c.ey);
    EXPECT_EQ(v.width, c.ew);
    EXPECT_EQ(v.height, c.eh);
    EXPECT_FLOAT_EQ(v.min_z, 0.0f);
    EXPECT_FLOAT_EQ(v.max_z, 1.0f);
    EXPECT_EQ(g_y3d_driver->GetState(3), 0u);
  }
}

// A control's box from a damaged menu file: far or not-a-number edges.
TEST_F(MenuDrawTest, AFloatBoxOutOfRangeGivesAViewportOnTheScreen) {
  InitScreen(1024, 768);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Converting a float beyond the int range, or a NaN, is undefined in C++, so the values are
  // limited first. 1.8e25 becomes 2147483520, the largest float below 2^31; NaN becomes 0, the
  // negative width gives 0, and 5.9 loses its fraction.
  SetMenuViewportOver(1.8e25f, nan, -1e30f, 5.9f);
  S_ygraph_viewport v;
  g_ygraph->GetViewport(v);
  EXPECT_EQ(v.x, 2147483520);  // wholly off the screen
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.width, 0);
  EXPECT_EQ(v.height, 5);
  SetMenuViewportOver(-10.0f, -1e30f, 3e38f, 3e38f);
  g_ygraph->GetViewport(v);
  EXPECT_EQ(v.x, 0);
  // The huge width is limited as well, and moving the left edge from -10 to 0 still leaves far
  // more than the screen, so all 1024 columns stay.
  EXPECT_EQ(v.width, 1024);
}

TEST_F(MenuDrawTest, ScreensShareOneSetOfResourcesLoadedOnce) {
  for (const char* name : {"papir5a.tga", "papir3.tga", "sponka.tga", "kulicky.tga"})
    Write(name, WriteTga32(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)));
  for (const char* name : {"sounds\\menuopen.wav", "sounds\\menuclose.wav"})
    Write(name, WriteMediaHeader(300));
  // The change sound is missing: it stays null and plays nothing.
  {
    // The inner blocks decide when the screens end, and with them when the resources may go; the
    // number of loads is kept to compare after the second screen opens.
    TestScreen first;
    const uint64_t loads = g_ygraph->Counts().textures_loaded;
    EXPECT_EQ(loads, 4u);
    ASSERT_NE(g_menu_resources.title, nullptr);
    EXPECT_EQ(g_menu_resources.title->GetFlags(), 2u);
    EXPECT_EQ(g_menu_resources.paper->GetName(), "papir3.tga");
    ASSERT_NE(g_menu_resources.open, nullptr);
    Y3D_sound* open = g_menu_resources.open;
    EXPECT_EQ(open->sound_type, 3u);
    EXPECT_FLOAT_EQ(open->volume, 1.0f);
    EXPECT_EQ(open->loop_word, Y3D_arg(1.0f).Bits());
    EXPECT_FALSE(open->IsPlaying());
    EXPECT_EQ(g_menu_resources.change, nullptr);
    {
      TestScreen second;  // a second screen loads nothing
      EXPECT_EQ(g_ygraph->Counts().textures_loaded, loads);
      EXPECT_EQ(g_menu_resources.open, open);
    }
    // The second going leaves the first its resources.
    EXPECT_EQ(g_menu_resources.open, open);

    // Playing starts over from the beginning.
    open->SetPosition(120);
    PlayMenuSound(MenuSound::kOpen);
    EXPECT_TRUE(open->IsPlaying());
    // The sound was moved to 120 above, so a 0 here shows that playing rewinds it.
    EXPECT_EQ(open->GetPosition(), 0u);
    // This sound is null because its file was not written; the call has to return without touching
    // it.
    PlayMenuSound(MenuSound::kChange);
  }
  EXPECT_EQ(g_menu_resources.title, nullptr);
  EXPECT_EQ(g_menu_resources.open, nullptr);
  // Null pointers alone would not prove a release; the live count shows that the textures
  // themselves are gone.
  EXPECT_EQ(Y3D_texture::LiveCount(), 0);
  // A new first screen loads them again.
  {
    TestScreen again;
    // The count runs on through the test: four textures for the first screen and four more for
    // this one.
    EXPECT_EQ(g_ygraph->Counts().textures_loaded, 8u);
  }
}

}  // namespace
}  // namespace ui_test
