// Text consoles and debug lines: ageing, colours, glyph quads and the vertex
// buffer, the registry's flags, the font, and the per-frame segment limit.
#include "game/presentation/text_console.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "platform/bytes.h"
#include "platform/texture_writer.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"
#include "tests/support/archive_dir.h"

namespace {

// A glyph table: 'A' a square glyph at u 0..0.5, 'W' twice as wide, every
// other character no glyph.
std::vector<uint8_t> GlyphTable() {
  ByteWriter w;
  for (int c = 0; c < 256; ++c) {
    const float width = c == 'A' ? 1.0f : c == 'W' ? 2.0f : 0.0f;
    for (float f : {0.0f, 0.25f, 0.5f, 0.75f, width}) w.F32(f);
  }
  return w.Take();
}

class TextConsoleTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    ygraph_test::Reset();
    g_ygraph = GetYGraph();
    S_ygraph_init init;
    init.window = {0, 0, 1000, 500};
    init.screen = {0, 0, 1000, 500};
    ASSERT_EQ(g_ygraph->Init(&init), 0);
    g_y3d_driver = Y3DGetDriver();
    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    Write(kConsoleFontTexture, WriteBmp24(4, 4, white));
    Write(kConsoleGlyphFile, GlyphTable());
    LoadConsoleFont();
    g_ygraph->ClearRecord();
    console.x = 0.1f;
    console.y = 0.25f;
    console.glyph_height = 0.1f;  // 50 pixels
    console.line_step = 0.125f;
  }
  void TearDown() override {
    FreeConsoleFont();
    ResetTextConsoles();
    ClearDebugLines();
    ygraph_test::Reset();
    g_y3d_driver->Release();
    g_y3d_driver = nullptr;
    g_ygraph = nullptr;
    DataRootTest::TearDown();
  }
  static std::vector<S_ygraph_call> Draws() {
    std::vector<S_ygraph_call> out;
    for (const S_ygraph_call& c : g_ygraph->Calls())
      if (c.call == YGraphCall::kDrawPrimitives) out.push_back(c);
    return out;
  }

  C_text_console console;
};

TEST_F(TextConsoleTest, MoreLinesAgeFasterAndTheOldestGoesEachLifetime) {
  console.ageing_divisor = 20;
  console.lifetime_ms = 10000;
  for (int i = 0; i < 10; ++i) console.AddLine("line " + std::to_string(i));
  // Ten lines age six times as fast: the oldest goes after about 1.7 s.
  int ms = 0;
  while (console.lines.size() == 10) {
    console.Tick(100);
    ms += 100;
  }
  EXPECT_EQ(ms, 1700);
  EXPECT_EQ(console.lines.front().text, "line 1");
  // A console without a lifetime or divisor neither hangs nor divides by zero.
  console.lifetime_ms = 0;
  console.Tick(40);
  EXPECT_TRUE(console.lines.empty());
  console.lifetime_ms = 1000;
  console.ageing_divisor = 0;
  console.AddLine("x");
  console.Tick(999);
  EXPECT_EQ(console.lines.size(), 1u);
}

TEST_F(TextConsoleTest, GlyphsDrawAsQuadsInTheirColourAndGapsAdvance) {
  console.colour[0] = 128;
  console.colour[1] = 255;
  console.colour[2] = 128;
  console.AddLine("A W", -1, 0, -1);
  RegisterTextConsole(&console, kConsoleAlwaysDrawn);
  DrawTextConsoles();
  const std::vector<S_ygraph_call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].i[0], kPrimTriangleList);
  EXPECT_EQ(draws[0].i[1], 4);  // two glyphs, two triangles each
  const std::vector<S_drawn_vertex>& v = draws[0].vertices;
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0].color, 0xFF800080u);
  // 'A': 50 x 50 pixels at (100, 125): top-left, bottom-right, bottom-left.
  EXPECT_FLOAT_EQ(v[0].x, 100.0f);
  EXPECT_FLOAT_EQ(v[0].y, 125.0f);
  EXPECT_FLOAT_EQ(v[1].x, 150.0f);
  EXPECT_FLOAT_EQ(v[1].y, 175.0f);
  EXPECT_FLOAT_EQ(v[1].u, 0.5f);
  EXPECT_FLOAT_EQ(v[1].v, 0.75f);
  // The space has width 0: 0.4 x 50 = 20 pixels, then 'W' 100 wide.
  EXPECT_FLOAT_EQ(v[6].x, 170.0f);
  EXPECT_FLOAT_EQ(v[7].x, 270.0f);
}

TEST_F(TextConsoleTest, LinesFlowAsTheConsoleSaysAndStayOnScreen) {
  struct Case {
    uint8_t upward, right_aligned, newest_first;
    std::vector<float> first_x, first_y;  // the first vertex of each drawn line
  };
  for (const Case& c :
       {Case{0, 0, 0, {100, 100}, {125, 187.5f}},
        Case{1, 0, 0, {100, 0}, {62.5f, 0}},  // the second is off the screen
        Case{0, 1, 0, {50, 0}, {125, 187.5f}}, Case{0, 0, 1, {100, 100}, {125, 187.5f}}}) {
    console.Clear();
    console.upward = c.upward;
    console.right_aligned = c.right_aligned;
    console.newest_first = c.newest_first;
    console.AddLine("A");
    console.AddLine("AA");
    console.AddLine("AAA");
    g_ygraph->ClearRecord();
    RegisterTextConsole(&console, kConsoleAlwaysDrawn);
    DrawTextConsoles();
    UnregisterTextConsole(&console);
    const std::vector<S_ygraph_call> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<float> xs, ys;
    const std::vector<S_drawn_vertex>& v = draws[0].vertices;
    // Lines drawn in order: the first vertex of each starts a line.
    size_t at = 0;
    const std::vector<size_t> sizes =
        c.newest_first ? std::vector<size_t>{3, 2, 1} : std::vector<size_t>{1, 2, 3};
    for (size_t glyphs : sizes) {
      if (at >= v.size()) break;
      xs.push_back(v[at].x);
      ys.push_back(v[at].y);
      at += glyphs * 6;
    }
    xs.resize(c.first_x.size());
    ys.resize(c.first_y.size());
    EXPECT_EQ(ys, c.first_y) << int(c.upward) << int(c.right_aligned) << int(c.newest_first);
    if (c.right_aligned) {
      // Ending at the position: the last glyph is drawn first, from x 50.
      EXPECT_FLOAT_EQ(v[0].x, 50.0f);
    } else {
      EXPECT_EQ(xs, c.first_x);
    }
  }
}

TEST_F(TextConsoleTest, ALongLineFlushesTheBufferInsteadOfOverflowingIt) {
  console.glyph_height = 0.001f;  // every glyph on the screen
  console.AddLine(std::string(400, 'A'));
  RegisterTextConsole(&console, kConsoleAlwaysDrawn);
  DrawTextConsoles();
  const std::vector<S_ygraph_call> draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].i[1], 166 * 2);
  EXPECT_EQ(draws[1].i[1], 166 * 2);
  EXPECT_EQ(draws[2].i[1], 68 * 2);
}

TEST_F(TextConsoleTest, TheRegistryCountsDrawsLastFirstAndClearsWhatItShould) {
  C_text_console frame_text;
  frame_text.x = 0.5f;
  frame_text.y = 0.5f;
  frame_text.glyph_height = 0.1f;
  frame_text.AddLine("A");
  console.AddLine("A");
  RegisterTextConsole(&console, kConsoleAlwaysDrawn);
  RegisterTextConsole(&frame_text, kConsoleAlwaysDrawn | kConsoleClearAfterDraw);
  RegisterTextConsole(&console, kConsoleAlwaysDrawn);
  EXPECT_EQ(RegisteredTextConsoles(), 2u);
  DrawTextConsoles();
  const std::vector<S_ygraph_call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);  // one batch for both
  ASSERT_EQ(draws[0].vertices.size(), 12u);
  EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 500.0f);  // the last registered first
  EXPECT_TRUE(frame_text.lines.empty());
  EXPECT_EQ(console.lines.size(), 1u);
  UnregisterTextConsole(&console);
  EXPECT_EQ(console.lines.size(), 1u);  // still registered once
  UnregisterTextConsole(&console);
  EXPECT_TRUE(console.lines.empty());
  UnregisterTextConsole(&frame_text);
  EXPECT_EQ(RegisteredTextConsoles(), 0u);
}

TEST_F(TextConsoleTest, WithoutTheFontNothingIsDrawnAndBadGlyphWidthsAreGaps) {
  console.AddLine("A");
  RegisterTextConsole(&console, kConsoleAlwaysDrawn);
  FreeConsoleFont();
  Remove(kConsoleFontTexture);
  LoadConsoleFont();
  EXPECT_FALSE(HasConsoleFont());
  DrawTextConsoles();
  EXPECT_TRUE(Draws().empty());

  S_console_glyph glyphs[256];
  ByteWriter w;
  for (float width : {1.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    for (int i = 0; i < 4; ++i) w.F32(0.5f);
    w.F32(width);
  }
  w.Zeros(3);  // a cut record: zero
  ParseConsoleGlyphs(w.Data().data(), w.Size(), glyphs);
  EXPECT_FLOAT_EQ(glyphs[0].width, 1.0f);
  for (int c = 1; c < 5; ++c) EXPECT_FLOAT_EQ(glyphs[c].width, 0.0f) << c;
  EXPECT_FLOAT_EQ(glyphs[4].u0, 0.0f);

  // The writer gives back a valid table as it was read.
  const std::vector<uint8_t> table = GlyphTable();
  ParseConsoleGlyphs(table.data(), table.size(), glyphs);
  EXPECT_EQ(WriteConsoleGlyphs(glyphs), table);
}

TEST_F(TextConsoleTest, DebugLinesKeepTenThousandAFrameAndDrawInOneCall) {
  for (int i = 0; i < 10001; ++i)
    AddDebugLine(S_vector(0, 0, 0), S_vector(1, 0, 0), 0xFFFF0000u, i == 0 ? 0xFF00FF00u : 0);
  EXPECT_EQ(DebugLineCount(), 10000u);
  DrawDebugLines();
  const std::vector<S_ygraph_call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].i[0], kPrimLineList);
  EXPECT_EQ(draws[0].i[1], 10000);
  EXPECT_EQ(draws[0].vertices[1].color, 0xFF00FF00u);
  EXPECT_EQ(draws[0].vertices[3].color, 0xFFFF0000u);
  ClearDebugLines();
  EXPECT_EQ(DebugLineCount(), 0u);
  g_ygraph->ClearRecord();
  DrawDebugLines();
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
