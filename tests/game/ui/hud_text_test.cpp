// Text drawing: placement by the flags, glyph quads and composed glyphs, the
// cap of 100 quads, the underline, measuring, line breaking, lines split by
// '~', the mouse pointer, and a picture of a drawn string.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "game/ui/hud/font_atlas.h"
#include "tests/game/ui/ui_fixture.h"
#include "tests/support/build_folders.h"
#include "tests/support/hud_fonts.h"

namespace ui_test {
namespace {

// A font with round numbers: at size 20 the quad height is 20, a glyph's
// quad 10 wide, the spacing 2 (a glyph advances 8), a blank 6, the top edge 5
// above y. Glyph 1 is an accent 6 wide.
constexpr float kSize = 20.0f;
constexpr float kY = 50.0f;
constexpr float kTop = kY - 5.0f;
constexpr uint8_t kAccent = 1;

class HudTextTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    for (int font = 0; font < 2; ++font) {
      S_hud_font& f = g_hud.fonts[font];
      f.metrics.line_factor = 1.0f;
      f.metrics.width_factor = 1.0f;
      f.metrics.spacing_factor = 0.1f;
      f.metrics.top_factor = 0.25f;
      f.metrics.v_extent = 0.0625f;
      for (int g = 33; g < 127; ++g)
        f.metrics.glyphs[g] = {static_cast<float>(g % 16) / 16, static_cast<float>(g / 16) / 16,
                               static_cast<float>(g % 16) / 16 + 0.03f, 0.5f};
      f.metrics.glyphs[kAccent] = {0.0f, 0.0f, 0.02f, 0.3f};
      for (int c = 0; c < 256; ++c) f.char_table[c] = static_cast<uint16_t>(c);
    }
    g_hud.fonts[0].char_table[0xC8] = ComposedGlyph('C', kAccent, true);   // raised over C
    g_hud.fonts[0].char_table[0xE8] = ComposedGlyph('c', kAccent, false);  // over c
    g_hud.fonts[0].char_table[0xA0] = ComposedGlyph(' ', kAccent, true);   // over a blank
    g_hud.fonts[0].char_table[0xA1] = ComposedGlyph(0, kAccent, false);    // over glyph 0
    g_ygraph->ClearRecord();
  }

  // The quads of the one indexed draw of the last DrawText, as recorded
  // (six vertices each: top-left, top-right, bottom-left, top-right,
  // bottom-right, bottom-left).
  static std::vector<S_drawn_vertex> QuadVertices() {
    std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawIndexedPrimitives);
    return draws.empty() ? std::vector<S_drawn_vertex>{} : draws.back().vertices;
  }
  static float Left(const std::vector<S_drawn_vertex>& v, int quad) { return v[6 * quad].x; }
  static float Right(const std::vector<S_drawn_vertex>& v, int quad) { return v[6 * quad + 1].x; }
  static float TopOf(const std::vector<S_drawn_vertex>& v, int quad) { return v[6 * quad].y; }
};

TEST_F(HudTextTest, FlagsPlaceTheText) {
  struct Case {
    const char* what;
    uint32_t flags;
    float width;
    float first_left, last_right, pen;
  };
  // "AB" measures 2 + 8 + 8 = 18 at quad height 20.
  const Case cases[] = {
      {"plain", 0, 200, 100, 118, 116},
      {"centred on x with width 0", kTextCentre, 0, 91, 109, 107},
      {"centred in the span", kTextCentre, 200, 191, 209, 207},
      {"right-aligned", kTextRight, 200, 282, 300, 298},
      {"centre wins over right", kTextCentre | kTextRight, 200, 191, 209, 207},
      {"indented by half the size", kTextIndent, 200, 110, 128, 126},
      {"indent only with plain alignment", kTextIndent | kTextRight, 200, 282, 300, 298},
      {"shrunk to half", kTextShrinkFit, 9, 100, 109, 108},
      {"not shrunk when it fits", kTextShrinkFit, 18, 100, 118, 116},
      {"indent takes the size off the width", kTextShrinkFit | kTextIndent, 29, 110, 119, 118},
      {"squeezed to nothing, not mirrored", kTextShrinkFit | kTextIndent, 10, 110, 110, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_ygraph->ClearRecord();
    EXPECT_FLOAT_EQ(g_hud.DrawText("AB", 100, kY, c.width, kSize, 0xFF112233u, c.flags, 0), c.pen);
    const std::vector<S_drawn_vertex> v = QuadVertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(Left(v, 0), c.first_left);
    EXPECT_FLOAT_EQ(Right(v, 1), c.last_right);
    EXPECT_FLOAT_EQ(TopOf(v, 0), kTop);
    EXPECT_FLOAT_EQ(v[4].y, kTop + kSize);
  }
}

TEST_F(HudTextTest, GlyphQuadsTakeTheirCellAndColourInOneIndexedDraw) {
  Y3D_texture* texture = Y3D_texture::Create("font0.tga", "", 2, 256, 256, 32, true);
  g_hud.fonts[0].texture = texture;
  EXPECT_FLOAT_EQ(g_hud.DrawText("A B", 100, kY, 0, kSize, 0x80FF0000u, 0, 0), 100 + 8 + 6 + 8);
  const std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawIndexedPrimitives);
  ASSERT_EQ(draws.size(), 1u);
  const S_ygraph_call& d = draws[0];
  EXPECT_EQ(d.i[0], kPrimTriangleList);
  EXPECT_EQ(d.i[1], 4);  // two triangles a quad, the blank adds none
  EXPECT_EQ(d.i[2], 8);  // four vertices a quad
  EXPECT_EQ(d.texture, texture);
  const S_glyph& a = g_hud.fonts[0].metrics.glyphs[static_cast<unsigned char>('A')];
  const std::vector<S_drawn_vertex>& v = d.vertices;
  ASSERT_EQ(v.size(), 12u);
  // Top-left, top-right, bottom-left, top-right, bottom-right, bottom-left.
  const float xs[6] = {100, 110, 100, 110, 110, 100};
  const float ys[6] = {kTop, kTop, kTop + 20, kTop, kTop + 20, kTop + 20};
  const float us[6] = {a.u_left, a.u_right, a.u_left, a.u_right, a.u_right, a.u_left};
  const float vs[6] = {a.v_top, a.v_top,           a.v_top + 0.0625f,
                       a.v_top, a.v_top + 0.0625f, a.v_top + 0.0625f};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].x, xs[i]);
    EXPECT_FLOAT_EQ(v[i].y, ys[i]);
    EXPECT_FLOAT_EQ(v[i].u, us[i]);
    EXPECT_FLOAT_EQ(v[i].v, vs[i]);
    EXPECT_EQ(v[i].color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(v[i].z, 0.0f);
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
  }
  EXPECT_FLOAT_EQ(v[6].x, 114);  // B after the blank's 0.3 x h
  // Up to end, and nothing for a null text.
  g_ygraph->ClearRecord();
  const char* text = "ABCD";
  EXPECT_FLOAT_EQ(g_hud.DrawText(text, 0, kY, 0, kSize, 0, 0, 0, text + 2), 16);
  EXPECT_EQ(QuadVertices().size(), 12u);
  g_ygraph->ClearRecord();
  EXPECT_FLOAT_EQ(g_hud.DrawText(nullptr, 7, kY, 0, kSize, 0, kTextUnderline, 0), 7);
  EXPECT_FLOAT_EQ(g_hud.DrawText("A", 7, kY, 0, kSize, 0, 0, 4), 7);  // no such font
  EXPECT_EQ(g_ygraph->Counts().draw_calls + g_ygraph->Counts().indexed_draw_calls, 0u);
}

TEST_F(HudTextTest, ComposedGlyphsPutTheAccentFirstCentredAndRaised) {
  struct Case {
    const char* what;
    unsigned char c;
    int quads;
    float accent_left, accent_top, pen;
  };
  // Base 10 wide, accent 6: centred two pixels in; raised by 0.12 x 20.
  const Case cases[] = {
      {"raised over a capital", 0xC8, 2, 102, kTop - 2.4f, 108},
      {"over a small letter", 0xE8, 2, 102, kTop, 108},
      {"over a blank: at the pen, a blank's advance", 0xA0, 1, 100, kTop, 106},
      {"over glyph 0: its own advance", 0xA1, 1, 100, kTop, 104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_ygraph->ClearRecord();
    const char text[2] = {static_cast<char>(c.c), 0};
    EXPECT_FLOAT_EQ(g_hud.DrawText(text, 100, kY, 0, kSize, 0xFFFFFFFFu, 0, 0), c.pen);
    const std::vector<S_drawn_vertex> v = QuadVertices();
    ASSERT_EQ(v.size(), 6u * c.quads);
    EXPECT_FLOAT_EQ(Left(v, 0), c.accent_left);
    EXPECT_FLOAT_EQ(Right(v, 0) - Left(v, 0), 6);
    EXPECT_FLOAT_EQ(TopOf(v, 0), c.accent_top);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);  // the accent's cell
    if (c.quads == 2) {
      EXPECT_FLOAT_EQ(Left(v, 1), 100);
      EXPECT_FLOAT_EQ(TopOf(v, 1), kTop);
    }
  }
  // Measuring counts the base glyph only.
  EXPECT_FLOAT_EQ(g_hud.MeasureText("\xC8", kSize, 0), g_hud.MeasureText("C", kSize, 0));
}

TEST_F(HudTextTest, ACallDrawsAtMostAHundredGlyphs) {
  struct Case {
    const char* what;
    std::string text;
    int quads;
    float pen;
  };
  const Case cases[] = {
      {"101 letters", std::string(101, 'A'), 100, 800},
      {"100 letters and a blank", std::string(100, 'A') + " ", 100, 800},
      // An accent and its letter do not part at the cap.
      {"99 letters and a composed one", std::string(99, 'A') + "\xC8", 99, 792},
      {"98 letters and a composed one", std::string(98, 'A') + "\xC8" + "A", 100, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_ygraph->ClearRecord();
    EXPECT_FLOAT_EQ(g_hud.DrawText(c.text.c_str(), 0, kY, 0, kSize, 0, 0, 0), c.pen);
    const std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawIndexedPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].i[1], 2 * c.quads);
    EXPECT_EQ(draws[0].i[2], 4 * c.quads);
  }
}

TEST_F(HudTextTest, TheUnderlineRunsUnderTheTextWhereItWasPlaced) {
  struct Case {
    int font;
    float depth;  // part of the quad height
  };
  for (const Case& c : {Case{0, 0.9f}, Case{1, 0.8f}}) {
    SCOPED_TRACE(c.font);
    g_ygraph->ClearRecord();
    // Centred on x = 100: the text starts at 91, its pen ends at 107.
    g_hud.DrawText("AB", 100, kY, 0, kSize, 0xFFFFFFFFu, kTextCentre | kTextUnderline, c.font);
    const std::vector<S_ygraph_call> lines = CallsOf(YGraphCall::kDrawPrimitives);
    ASSERT_EQ(lines.size(), 2u);
    const float y = kTop + kSize * c.depth;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(lines[i].i[0], kPrimLineList);
      EXPECT_EQ(lines[i].i[1], 1);
      EXPECT_EQ(lines[i].texture, nullptr);
      ASSERT_EQ(lines[i].vertices.size(), 2u);
      EXPECT_FLOAT_EQ(lines[i].vertices[0].x, 91);
      EXPECT_FLOAT_EQ(lines[i].vertices[1].x, 109);  // pen + spacing
      EXPECT_FLOAT_EQ(lines[i].vertices[0].y, y - static_cast<float>(i));
      EXPECT_EQ(lines[i].vertices[0].color, 0x7fff0000u);
    }
  }
}

TEST_F(HudTextTest, MeasureAndLineBreaksAgreeOnWhatFits) {
  // At size 20: a letter 8, a blank 6 (0.3 x the width unit), spacing 2.
  EXPECT_FLOAT_EQ(g_hud.MeasureText("AB", kSize, 0), 18);
  EXPECT_FLOAT_EQ(g_hud.MeasureText("A B", kSize, 0), 24);
  EXPECT_FLOAT_EQ(g_hud.MeasureText("", kSize, 0), 2);
  EXPECT_FLOAT_EQ(g_hud.MeasureText(nullptr, kSize, 0), 0);
  struct Case {
    const char* text;
    float max_width;
    int end;  // -1: none
    int break_at;
  };
  const Case cases[] = {
      {"AB CD", 100, -1, 5},  // fits: the terminator
      {"AB", 18, -1, 2},      // exactly as wide as measured: fits
      {"AB", 17.9f, -1, 1},   // the letter that no longer fits
      {"AB CD", 30, -1, 2},   // C overflows: the last blank
      {"ABC D", 30, -1, 3},   // the blank itself overflows: it is the break
      {"ABCD", 20, -1, 2},    // no blank: the first letter that does not fit
      {"A", 5, -1, 0},        // not even one letter
      {"AB~CD", 100, -1, 2},  // a '~' ends the line
      {"ABCD", 100, 2, 2},    // the end given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.max_width));
    const char* end = c.end >= 0 ? c.text + c.end : nullptr;
    EXPECT_EQ(g_hud.FindLineBreak(c.text, c.max_width, kSize, 0, end) - c.text, c.break_at);
  }
  EXPECT_EQ(g_hud.FindLineBreak(nullptr, 100, kSize, 0), nullptr);
}

TEST_F(HudTextTest, LinesSplitAtTildesGoDownBySize) {
  g_hud.DrawTextLines("~AB~C", 10, kY, 0, kSize, 0xFFFFFFFFu, 0, 0);
  const std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawIndexedPrimitives);
  ASSERT_EQ(draws.size(), 2u);  // the first line is empty
  EXPECT_EQ(draws[0].i[1], 4);
  EXPECT_FLOAT_EQ(draws[0].vertices[0].y, kTop + kSize);
  EXPECT_EQ(draws[1].i[1], 2);
  EXPECT_FLOAT_EQ(draws[1].vertices[0].y, kTop + 2 * kSize);
  g_ygraph->ClearRecord();
  g_hud.DrawTextLines(nullptr, 10, kY, 0, kSize, 0, 0, 0);
  EXPECT_EQ(g_ygraph->Counts().indexed_draw_calls, 0u);
}

TEST_F(HudTextTest, TheCursorIsAStripFromTheInterfaceAtlas) {
  g_hud.textures.interface = Y3D_texture::Create("1int.tga", "", 8, 256, 256, 32, true);
  g_hud.DrawCursor(40, 30);
  const std::vector<S_ygraph_call> draws = CallsOf(YGraphCall::kDrawPrimitives);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].i[0], kPrimTriangleStrip);
  EXPECT_EQ(draws[0].i[1], 2);
  EXPECT_EQ(draws[0].texture, g_hud.textures.interface);
  const S_drawn_vertex expected[4] = {{40, 30, 0, 1, 0xFFFFFFFFu, 0.078125f, 0.91015625f},
                                      {55, 30, 0, 1, 0xFFFFFFFFu, 0.34375f, 0.91015625f},
                                      {40, 45, 0, 1, 0xFFFFFFFFu, 0.078125f, 0.9765625f},
                                      {55, 45, 0, 1, 0xFFFFFFFFu, 0.34375f, 0.9765625f}};
  ASSERT_EQ(draws[0].vertices.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(draws[0].vertices[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(draws[0].vertices[i].y, expected[i].y);
    EXPECT_FLOAT_EQ(draws[0].vertices[i].u, expected[i].u);
    EXPECT_FLOAT_EQ(draws[0].vertices[i].v, expected[i].v);
    EXPECT_EQ(draws[0].vertices[i].color, expected[i].color);
  }
}

// The generated font drawn and filled into a picture: the letters land in
// the box the text was placed in, and the raised accent above its capital.
// The picture is left in the build folder as hud_text.ppm.
TEST_F(HudTextTest, AStringDrawnWithAGeneratedFontLandsWhereItWasPlaced) {
  const S_generated_font font = MakeFont({2, false});
  fixtures::InstallHudFont(0, {2, false});
  g_hud.fonts[0].char_table[0xC8] = ComposedGlyph('C', kGlyphCaron, true);
  g_hud.fonts[0].char_table[0xF8] = ComposedGlyph('r', kGlyphCaron, false);
  g_hud.fonts[0].texture =
      Y3D_texture::Create("font0.tga", "", 2, font.width, font.height, 32, true);
  InitScreen(320, 80);
  g_ygraph->ClearRecord();
  const char* text =
      "Kavra \xC8"
      "e\xF8ka 0123";
  const float size = 30.0f;
  const float pen = g_hud.DrawText(text, 0, 30, 320, size, 0xFFFFD040u, kTextCentre, 0);
  const fixtures::S_picture atlas{font.width, font.height, font.argb};
  const fixtures::S_picture pic =
      fixtures::RasteriseDraws(g_ygraph->Calls(), 320, 80, {{"font0.tga", &atlas}});
  std::ofstream(std::string(BuildFolder()) + "/hud_text.ppm", std::ios::binary)
      << fixtures::PpmOf(pic);

  const float width = g_hud.MeasureText(text, size, 0);
  const float left = 160 - width / 2;
  const float top = 30 - size * 0.2f;  // the generated font's top edge
  int lit = 0, stray = 0, above_capital = 0;
  for (uint32_t y = 0; y < pic.height; ++y)
    for (uint32_t x = 0; x < pic.width; ++x) {
      if ((pic.At(x, y) & 0xFFFFFF) == 0) continue;
      ++lit;
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      if (px < left || px > pen + 1 || py < top - 0.12f * size || py > top + size) ++stray;
      // Above where an accent over a small letter sits: only the raised caron.
      if (py < top + 0.1f * size) ++above_capital;
    }
  EXPECT_GT(lit, 200);
  EXPECT_EQ(stray, 0);
  EXPECT_GT(above_capital, 0);
  EXPECT_EQ(pic.At(160, 75) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace ui_test
