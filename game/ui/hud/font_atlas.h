// Fonts made from our own 5 x 8 glyph shapes, for the data tool and for tests:
// the atlas picture (written as "font0.tga") and the metrics that go with it
// (written as "tables\font0.gmf"). Glyph g sits in cell (g % 16, g / 16) of a
// 16 x 16 grid; characters 32..126 have their own glyph number, the accents
// the numbers below; every other glyph is empty.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ui/hud/font_metrics.h"

// Glyph numbers of the accents, for composed entries of a language record.
enum : uint8_t { kGlyphAcute = 1, kGlyphCaron = 2, kGlyphRing = 3 };

struct S_font_style {
  uint32_t scale = 1;  // atlas pixels per glyph pixel, 1..8
  bool bold = false;   // every stroke one pixel wider
};

struct S_generated_font {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // white glyphs on transparent, rows from the top
  S_font_metrics metrics;
};

// A cell is 8 x 10 glyph pixels: two rows of headroom (accents sit in it),
// eight rows of glyph. The quad height of a text size s is s, so capitals
// start at the y given to C_hud::DrawText.
inline constexpr uint32_t kFontCellColumns = 8;
inline constexpr uint32_t kFontCellRows = 10;

S_generated_font MakeFont(const S_font_style& style);

// The eight rows of a glyph's shape, top first, bit 4 the leftmost of five
// columns; null for a glyph that has none. Pictures that write with the
// fonts' letters (the data tool's HUD pictures) draw from it.
const uint8_t* GlyphRows(uint8_t glyph);
