/*
 * Converts font metrics between bytes and S_font_metrics one float at a time, so the order of the
 * statements in Read and Write is the file layout and the two must change together.
 * ParseFontMetrics puts a size check before Read and a finite check after it; SerializeFontMetrics
 * writes whatever it is given.
 */
#include "game/ui/hud/font_metrics.h"

#include <cmath>

#include "platform/bytes.h"

void S_font_metrics::Read(ByteReader& in) {
  h0 = in.F32();
  h1 = in.F32();
  line_factor = in.F32();
  width_factor = in.F32();
  v_extent = in.F32();
  spacing_factor = in.F32();
  top_factor = in.F32();
  for (S_glyph& g : glyphs) {
    g.u_left = in.F32();
    g.v_top = in.F32();
    g.u_right = in.F32();
    g.width = in.F32();
  }
}

void S_font_metrics::Write(ByteWriter& out) const {
  for (float f : {h0, h1, line_factor, width_factor, v_extent, spacing_factor, top_factor})
    out.F32(f);
  for (const S_glyph& g : glyphs) {
    out.F32(g.u_left);
    out.F32(g.v_top);
    out.F32(g.u_right);
    out.F32(g.width);
  }
}

bool ParseFontMetrics(std::span<const uint8_t> bytes, S_font_metrics& out) {
  // Seven header floats and 256 glyphs of four floats: 28 + 256 x 16 = 4124 bytes; longer files
  // are refused too.
  if (bytes.size() != S_font_metrics::kSize) return false;
  ByteReader in(bytes);
  S_font_metrics m;
  m.Read(in);
  if (!in.Ok()) return false;
  // Values that are not finite would place glyphs nowhere; the two header
  // words are not read and may hold anything.
  for (float f : {m.line_factor, m.width_factor, m.v_extent, m.spacing_factor, m.top_factor})
    if (!std::isfinite(f)) return false;
  for (const S_glyph& g : m.glyphs)
    if (!std::isfinite(g.u_left) || !std::isfinite(g.v_top) || !std::isfinite(g.u_right) ||
        !std::isfinite(g.width))
      return false;
  out = m;
  return true;
}

std::vector<uint8_t> SerializeFontMetrics(const S_font_metrics& metrics) {
  ByteWriter out;
  metrics.Write(out);
  return out.Take();
}
