// Text drawing with the HUD's fonts: one textured quad per glyph, one indexed
// draw per call; measuring and line breaking for the HUD's text lists; the
// menu mouse pointer.
#include <array>
#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "platform/ygraph.h"

namespace {

// Joins the four corners of a quad, in the order S_text_quads::Add writes them, into two triangles
// that share an edge. The second quad gives 4, 5, 6 and 5, 7, 6. DrawText takes its indices from
// this table, so it must cover kMaxTextQuads quads.
constexpr std::array<uint16_t, kHudQuadIndexCount> MakeQuadIndices() {
  std::array<uint16_t, kHudQuadIndexCount> out{};
  for (int k = 0; k < kHudQuadIndexCount / 6; ++k) {
    const uint16_t v = static_cast<uint16_t>(4 * k);
    const uint16_t quad[6] = {v,
                              static_cast<uint16_t>(v + 1),
                              static_cast<uint16_t>(v + 2),
                              static_cast<uint16_t>(v + 1),
                              static_cast<uint16_t>(v + 3),
                              static_cast<uint16_t>(v + 2)};
    for (int i = 0; i < 6; ++i) out[6 * k + i] = quad[i];
  }
  return out;
}
constexpr std::array<uint16_t, kHudQuadIndexCount> kQuadIndices = MakeQuadIndices();

// An empty glyph (a blank) moves the pen by this part of the quad height.
constexpr float kEmptyAdvance = 0.3f;
// A part of the quad height, used for composed characters that have kComposedRaised set.
constexpr float kAccentRaise = 0.12f;
constexpr uint32_t kUnderlineColour = 0x7fff0000u;
// The underline lies this far down the glyph quad: font 0 and the others.
constexpr float kUnderlineDepthFont0 = 0.9f;
constexpr float kUnderlineDepth = 0.8f;

constexpr float kCursorSize = 15.0f;
constexpr float kCursorU0 = 0.078125f, kCursorU1 = 0.34375f;
constexpr float kCursorV0 = 0.91015625f, kCursorV1 = 0.9765625f;

// A null end means the text runs to its zero. The end is tested first, so the character at end is
// not read.
bool More(const char* p, const char* end) { return (!end || p < end) && *p != 0; }

S_screen_vertex Vertex(float x, float y, uint32_t colour, float u, float v) {
  return S_screen_vertex{x, y, 0.0f, 1.0f, colour, 0, u, v};
}

// The glyph quads of one call, on the caller's stack.
struct S_text_quads {
  S_screen_vertex v[4 * kMaxTextQuads];
  int count = 0;

  // There is no bounds check here: the caller must make sure a slot is free.
  void Add(float x, float y, float w, float h, const S_glyph& g, float v_extent, uint32_t colour) {
    S_screen_vertex* q = v + 4 * count++;
    const float v_bottom = g.v_top + v_extent;
    q[0] = Vertex(x, y, colour, g.u_left, g.v_top);
    q[1] = Vertex(x + w, y, colour, g.u_right, g.v_top);
    q[2] = Vertex(x, y + h, colour, g.u_left, v_bottom);
    q[3] = Vertex(x + w, y + h, colour, g.u_right, v_bottom);
  }
};

}  // namespace

const uint16_t* HudQuadIndices() { return kQuadIndices.data(); }

float C_hud::DrawText(const char* text, float x, float y, float width, float size, uint32_t colour,
                      uint32_t flags, int font, const char* end) {
  // Returns the start unchanged, so a caller that chains calls by the returned x carries on from
  // the same place.
  if (!text || font < 0 || font >= kHudFontCount) return x;
  const S_hud_font& f = fonts[font];
  const S_font_metrics& m = f.metrics;
  const float h = size * m.line_factor;
  float wu = h * m.width_factor;
  float sp = size * m.spacing_factor;
  const float ty = y - size * m.top_factor;

  // Centring wins over right alignment, and with either one indent and shrinking are ignored.
  // MeasureText takes the quad height h, not size.
  if (flags & kTextCentre) {
    x = x + width / 2 - MeasureText(text, h, font, end) / 2;
  } else if (flags & kTextRight) {
    x = x + width - MeasureText(text, h, font, end);
  } else {
    if (flags & kTextIndent) x += size / 2;
    if (flags & kTextShrinkFit) {
      const float t = MeasureText(text, h, font, end);
      // The indent moves the start by half of size, but a whole size is taken off the room, which
      // leaves the same margin on the right.
      float available = width - ((flags & kTextIndent) ? size : 0.0f);
      if (available < 0) available = 0;  // squeezed to nothing, never mirrored
      // t is above a value that is at least zero, so the division is sound. A text 120 wide in a
      // room of 90 is scaled by 0.75, in width and spacing but not in height.
      if (t > available) {
        wu *= available / t;
        sp *= available / t;
      }
    }
  }

  S_text_quads quads;
  float pen = x;
  for (const char* p = text; More(p, end); ++p) {
    if (quads.count >= kMaxTextQuads) break;
    // The cast keeps characters above 127 from becoming negative indices. An entry up to 0xff is a
    // plain glyph; a larger one packs a base glyph in its low byte with an accent above it.
    const uint16_t e = f.char_table[static_cast<uint8_t>(*p)];
    if (e <= 0xff) {
      const S_glyph& g = m.glyphs[e];
      if (g.width < kEmptyGlyphWidth) {
        pen += kEmptyAdvance * h;
        continue;
      }
      quads.Add(pen, ty, wu * g.width, h, g, m.v_extent, colour);
      // Neighbouring quads overlap by sp.
      pen += wu * g.width - sp;
      continue;
    }
    const S_glyph& base = m.glyphs[e & 0xff];
    const S_glyph& accent = m.glyphs[(e >> kComposedAccentShift) & kComposedAccentMask];
    const bool base_empty = base.width < kEmptyGlyphWidth;
    // An accent and its letter go together: no lone accent at the cap.
    if (quads.count + (base_empty ? 1 : 2) > kMaxTextQuads) break;
    const float wa = wu * accent.width;
    if (base_empty) {
      quads.Add(pen, ty, wa, h, accent, m.v_extent, colour);
      // With no visible base the accent stands alone. A low byte of 0 moves the pen by the
      // accent's width, any other by a blank.
      pen += (e & 0xff) != 0 ? kEmptyAdvance * h : wa - sp;
      continue;
    }
    const float wb = wu * base.width;
    const float raise = (e & kComposedRaised) ? kAccentRaise * h : 0.0f;
    // The accent is centred on its letter and does not move the pen; if it is the wider one it
    // sticks out on both sides.
    quads.Add(pen + (wb - wa) / 2, ty - raise, wa, h, accent, m.v_extent, colour);
    quads.Add(pen, ty, wb, h, base, m.v_extent, colour);
    pen += wb - sp;
  }

  if (g_ygraph && quads.count > 0) {
    g_ygraph->SetTexture(f.texture);
    g_ygraph->DrawIndexedPrimitives(kPrimTriangleList, 4 * quads.count, kQuadIndices.data(),
                                    2 * quads.count, quads.v, kVertexScreen);
  }
  if ((flags & kTextUnderline) && g_ygraph) {
    // From where the text starts, after its alignment.
    const float line_y = ty + h * (font == 0 ? kUnderlineDepthFont0 : kUnderlineDepth);
    g_ygraph->SetTexture(nullptr);
    for (float ly : {line_y, line_y - 1.0f}) {
      // Adding sp takes back the last overlap, so the line reaches the right edge of the last
      // glyph.
      const S_screen_vertex line[2] = {Vertex(x, ly, kUnderlineColour, 0, 0),
                                       Vertex(pen + sp, ly, kUnderlineColour, 0, 0)};
      g_ygraph->DrawPrimitives(kPrimLineList, 1, line, kVertexScreen);
    }
  }
  return pen;
}

float C_hud::MeasureText(const char* text, float height, int font, const char* end) const {
  if (!text || font < 0 || font >= kHudFontCount) return 0.0f;
  const S_hud_font& f = fonts[font];
  const float wu = height * f.metrics.width_factor;
  const float d = height * f.metrics.spacing_factor;
  // Starts at d because n glyphs overlap only n - 1 times: two glyphs 10 wide with d = 1 give 1 +
  // 9 + 9 = 19. An empty text therefore measures d.
  float sum = d;
  for (const char* p = text; More(p, end); ++p) {
    // The mask leaves the base glyph of a composed character, so accents add no width.
    const S_glyph& g = f.metrics.glyphs[f.char_table[static_cast<uint8_t>(*p)] & 0xff];
    sum += g.width < kEmptyGlyphWidth ? kEmptyAdvance * wu : wu * g.width - d;
  }
  return sum;
}

const char* C_hud::FindLineBreak(const char* text, float max_width, float size, int font,
                                 const char* end) const {
  if (!text) return nullptr;
  // A bad font falls back to font 0 here, where DrawText and MeasureText give up.
  if (font < 0 || font >= kHudFontCount) font = 0;
  const S_hud_font& f = fonts[font];
  const float wu = size * f.metrics.width_factor;
  const float d = size * f.metrics.spacing_factor;
  float sum = 0.0f;
  const char* blank = nullptr;
  for (const char* p = text;; ++p) {
    if (end && p >= end) return end;
    // A tilde is a forced break. The result points at it, so the caller has to step over it.
    if (*p == 0 || *p == '~') return p;
    if (*p == ' ') blank = p;  // a blank that overflows is itself the break
    const S_glyph& g = f.metrics.glyphs[f.char_table[static_cast<uint8_t>(*p)] & 0xff];
    sum += g.width < kEmptyGlyphWidth ? kEmptyAdvance * wu : wu * g.width - d;
    // The character just added is the one that no longer fits.
    if (sum > max_width - d) return blank ? blank : p;
  }
}

void C_hud::DrawTextLines(const char* text, float x, float y, float width, float size,
                          uint32_t colour, uint32_t flags, int font) {
  if (!text) return;
  for (const char* line = text;; y += size) {
    const char* next = std::strchr(line, '~');
    // The tilde serves as the end of the line, so alignment and shrinking work line by line. An
    // empty line draws no glyphs but still moves y down. Long lines are not wrapped.
    DrawText(line, x, y, width, size, colour, flags, font, next);
    if (!next) return;
    line = next + 1;
  }
}

void C_hud::DrawCursor(float x, float y) {
  if (!g_ygraph) return;
  const uint32_t white = 0xFFFFFFFFu;
  // Strip order: upper left, upper right, lower left, lower right. x and y give the upper left
  // corner, and the size is not scaled with the layout.
  const S_screen_vertex quad[4] = {
      Vertex(x, y, white, kCursorU0, kCursorV0),
      Vertex(x + kCursorSize, y, white, kCursorU1, kCursorV0),
      Vertex(x, y + kCursorSize, white, kCursorU0, kCursorV1),
      Vertex(x + kCursorSize, y + kCursorSize, white, kCursorU1, kCursorV1),
  };
  g_ygraph->SetTexture(textures.interface);
  g_ygraph->DrawPrimitives(kPrimTriangleStrip, 2, quad, kVertexScreen);
}
