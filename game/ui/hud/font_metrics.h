// The metrics of one HUD font: the ".gmf" file ("tables\font0.gmf"), the
// verbatim 4124-byte image of S_font_metrics (docs/hud-fonts.md). Texture
// coordinates run 0..1 over the font's atlas "font0.tga"; widths are in width
// units (glyph quad height x width_factor).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class ByteReader;
class ByteWriter;

// One glyph cell (16 bytes); a width below kEmptyGlyphWidth marks an empty glyph.
struct S_glyph {
  float u_left = 0, v_top = 0, u_right = 0;  // the bottom is v_top + v_extent
  float width = 0;
};

inline constexpr float kEmptyGlyphWidth = 0.001f;

struct S_font_metrics {
  float h0 = 0, h1 = 0;      // 0, 4: not read by the game
  float line_factor = 0;     // 8: glyph quad height = text size x line_factor
  float width_factor = 0;    // 12: width unit = quad height x width_factor
  float v_extent = 0;        // 16: height of every glyph cell, texture units
  float spacing_factor = 0;  // 20: spacing after each glyph = text size x spacing_factor
  float top_factor = 0;      // 24: the top edge lies text size x top_factor above y
  S_glyph glyphs[256] = {};  // 28: by glyph number

  static constexpr uint32_t kSize = 4124;
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
};

// The file whole: false (out untouched) unless it is exactly kSize bytes and
// every value the game reads is finite.
bool ParseFontMetrics(std::span<const uint8_t> bytes, S_font_metrics& out);
std::vector<uint8_t> SerializeFontMetrics(const S_font_metrics& metrics);
