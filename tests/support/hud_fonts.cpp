/*
 * Makes HUD fonts and language records with one-to-one character tables, and redraws YGraph's
 * recorded calls in software. RasteriseDraws takes the screen-space triangle draws in recorded
 * order and hands each triangle to Fill, which samples the texture, modulates it by the vertex
 * colour and blends it over what is already there. Order therefore matters: a later draw covers an
 * earlier one. PpmOf turns the finished picture into file bytes.
 */
#include "tests/support/hud_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ui/hud.h"

namespace fixtures {

void InstallHudFont(int font, const S_font_style& style) {
  S_hud_font& f = g_hud.fonts[font];
  f.metrics = MakeFont(style).metrics;
  for (int c = 0; c < 256; ++c) f.char_table[c] = static_cast<uint16_t>(c);
}

S_language_record PlainLanguageRecord(char first, char second, const char* suffix) {
  S_language_record r;
  // The first character goes in the low byte: 'e' and 'n' give 0x6E65. The casts to uint8_t keep
  // characters above 127 from sign-extending over the other byte.
  r.code = static_cast<uint16_t>(static_cast<uint8_t>(first) | static_cast<uint8_t>(second) << 8);
  std::strncpy(r.font_suffix, suffix, sizeof r.font_suffix - 1);
  for (int c = 0; c < 256; ++c) r.char_table[c] = static_cast<uint16_t>(c);
  return r;
}

namespace {

uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & 0xff; }

// Multiplies the four channels separately, with 255 as one; adding 127 before the division rounds
// to nearest. White leaves the other colour unchanged, and 128 by 128 gives 16511 / 255 = 64.
uint32_t Modulate(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= ((Channel(a, shift) * Channel(b, shift) + 127) / 255) << shift;
  return out;
}

uint32_t Sample(const S_picture* texture, float u, float v) {
  if (!texture || texture->width == 0) return 0xFFFFFFFFu;
  // Takes the nearest texel without filtering. Coordinates outside the texture stick to its border
  // instead of wrapping: with a width of 8, u = 1.0 gives 8 and is clamped to 7.
  const int32_t x = std::clamp(static_cast<int32_t>(std::floor(u * texture->width)), 0,
                               static_cast<int32_t>(texture->width) - 1);
  const int32_t y = std::clamp(static_cast<int32_t>(std::floor(v * texture->height)), 0,
                               static_cast<int32_t>(texture->height) - 1);
  return texture->At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

// Mixes by the source's alpha and keeps the destination opaque. White at alpha 128 over black
// gives 32767 / 255 = 128 in each colour channel.
void Blend(uint32_t& dst, uint32_t src) {
  const uint32_t a = Channel(src, 24);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((Channel(src, shift) * a + Channel(dst, shift) * (255 - a) + 127) / 255) << shift;
  dst = out;
}

// One triangle, pixel centres inside (edges shared by two triangles go to one).
void Fill(S_picture& pic, const S_drawn_vertex& a, const S_drawn_vertex& b, const S_drawn_vertex& c,
          const S_picture* texture) {
  // Twice the signed area. Dividing the weights by it makes them positive inside for either
  // winding, which strips need because their winding alternates; a zero area has no inside and
  // could not be divided by.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0.0f) return;
  // The scan covers the triangle's bounding box cut to the picture, so a triangle wholly outside
  // leaves an empty loop and no pixel index goes out of range.
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min({a.x, b.x, c.x}))));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min({a.y, b.y, c.y}))));
  const int32_t x1 = std::min(static_cast<int32_t>(pic.width) - 1,
                              static_cast<int32_t>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int32_t y1 = std::min(static_cast<int32_t>(pic.height) - 1,
                              static_cast<int32_t>(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int32_t py = y0; py <= y1; ++py)
    for (int32_t px = x0; px <= x1; ++px) {
      const float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
      // Each weight is 1 at its own vertex and 0 on the opposite side; a negative one puts the
      // pixel centre outside.
      const float wa = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
      const float wb = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
      const float wc = 1.0f - wa - wb;
      if (wa < 0 || wb < 0 || wc < 0 || (wa == 0 && wb == 0)) continue;
      const float u = wa * a.u + wb * b.u + wc * c.u, v = wa * a.v + wb * b.v + wc * c.v;
      // The first vertex's colour holds for the whole triangle; only u and v are interpolated.
      Blend(pic.argb[static_cast<size_t>(py) * pic.width + px],
            Modulate(a.color, Sample(texture, u, v)));
    }
}

}  // namespace

S_picture RasteriseDraws(const std::deque<S_ygraph_call>& calls, uint32_t width, uint32_t height,
                         const std::map<std::string, const S_picture*>& textures) {
  S_picture pic{width, height,
                std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF000000u)};
  for (const S_ygraph_call& call : calls) {
    if (call.call != YGraphCall::kDrawPrimitives && call.call != YGraphCall::kDrawIndexedPrimitives)
      continue;
    const int32_t kind = call.i[0];
    if (call.i[3] != kVertexScreen || (kind != kPrimTriangleList && kind != kPrimTriangleStrip))
      continue;
    auto found = textures.find(call.text);
    const S_picture* texture = found == textures.end() ? nullptr : found->second;
    const std::vector<S_drawn_vertex>& v = call.vertices;
    // Six vertices make two triangles as a list and four as a strip. Writing the test as i + 2 <
    // size keeps draws of fewer than three vertices from wrapping the unsigned size.
    if (kind == kPrimTriangleList)
      for (size_t i = 0; i + 2 < v.size(); i += 3) Fill(pic, v[i], v[i + 1], v[i + 2], texture);
    else
      for (size_t i = 0; i + 2 < v.size(); ++i) Fill(pic, v[i], v[i + 1], v[i + 2], texture);
  }
  return pic;
}

std::string PpmOf(const S_picture& picture) {
  std::string out =
      "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  for (uint32_t p : picture.argb) {
    out.push_back(static_cast<char>(Channel(p, 16)));
    out.push_back(static_cast<char>(Channel(p, 8)));
    out.push_back(static_cast<char>(Channel(p, 0)));
  }
  return out;
}

}  // namespace fixtures
