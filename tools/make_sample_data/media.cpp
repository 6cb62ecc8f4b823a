// Stand-in textures ("texture "maps/1int.tga" W H 0xAARRGGBB { ... }"): a
// picture of one colour, a BMP or TGA by its ending, drawn over by the
// patterns the block names in order, with an alpha companion
// "maps/1int+.tga" when "alpha" is given (docs/sample-data.md).
#include <algorithm>
#include <cmath>

#include "platform/texture_file.h"
#include "platform/texture_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

struct S_picture {
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t& At(uint32_t x, uint32_t y) { return px[static_cast<size_t>(y % h) * w + x % w]; }
};

std::vector<uint8_t> Encode(const C_args& a, const std::string& name, const S_picture& p) {
  const std::string lower = LowerName(name);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".tga") == 0)
    return WriteTga32(p.w, p.h, p.px);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0)
    return WriteBmp24(p.w, p.h, p.px);
  a.Bad("makes .tga or .bmp pictures only");
}

// A number from a texel's place: the same picture every time it is made.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// Each colour channel (alpha kept) moved by d, within 0..255.
uint32_t Shift(uint32_t argb, int d) {
  uint32_t out = argb & 0xFF000000u;
  for (int s : {16, 8, 0}) {
    const int c = std::clamp(static_cast<int>((argb >> s) & 255) + d, 0, 255);
    out |= static_cast<uint32_t>(c) << s;
  }
  return out;
}

// The patterns a texture's block may draw:
//   checker 0xAARRGGBB N     N x N squares, every other one of the colour
//   bricks 0xAARRGGBB N      N rows of bricks, each row offset by half a brick, in mortar of the
//   colour planks 0xAARRGGBB N      N boards across, split by lines of the colour, with a grain
//   stripes 0xAARRGGBB N     N upright stripes of the colour
//   noise D                  every texel brighter or darker by up to D (0..255)
//   spot                     brightest in the middle, black at the rim
void Pattern(const C_args& a, const std::string& kind, S_picture& p) {
  const uint32_t w = p.w, h = p.h;
  if (kind == "noise") {
    a.Expect(2, 2);
    const int d = static_cast<int>(a.Whole(1, 0, 255));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (d) p.At(x, y) = Shift(p.At(x, y), static_cast<int>(Hash(x, y, 7) % (2 * d + 1)) - d);
    return;
  }
  if (kind == "spot") {
    a.Expect(1, 1);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
        const double f = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
        uint32_t& t = p.At(x, y);
        uint32_t out = t & 0xFF000000u;
        for (int s : {16, 8, 0})
          out |= static_cast<uint32_t>(std::lround(((t >> s) & 255) * f)) << s;
        t = out;
      }
    return;
  }
  a.Expect(3, 3);
  const uint32_t colour = a.U32(1);
  const uint32_t n = static_cast<uint32_t>(a.Whole(2, 1, 64));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      bool mark = false;
      int grain = 0;
      if (kind == "checker") {
        mark = ((x * n / w) + (y * n / h)) % 2 == 1;
      } else if (kind == "bricks") {
        const uint32_t row_h = std::max(h / n, 2u), row = y / row_h;
        const uint32_t brick_w = std::max(w * 2 / n, 2u);
        const uint32_t bx = (x + (row % 2) * brick_w / 2) % brick_w;
        mark = y % row_h == 0 || bx == 0;
        grain = static_cast<int>(Hash(row, (x + (row % 2) * brick_w / 2) / brick_w, 3) % 21) - 10;
      } else if (kind == "planks") {
        const uint32_t board_h = std::max(h / n, 2u);
        mark = y % board_h == 0;
        grain = static_cast<int>(Hash(x / 4, y, 5) % 13) - 6 +
                static_cast<int>(Hash(y / board_h, 0, 9) % 17) - 8;
      } else if (kind == "stripes") {
        mark = (x * n * 2 / w) % 2 == 1;
      } else {
        a.Bad("is not a pattern (checker, bricks, planks, stripes, noise, spot)");
      }
      uint32_t& t = p.At(x, y);
      t = mark ? colour : Shift(t, grain);
    }
}

S_picture Picture(const S_source& src, const S_y3d_node& block, uint32_t w, uint32_t h,
                  uint32_t argb, const char* statement) {
  S_picture p;
  p.w = w;
  p.h = h;
  p.px.assign(static_cast<size_t>(w) * h, argb);
  for (const S_y3d_node& s : block.children) {
    if (s.key != statement) continue;
    C_args pa(src, s);
    Pattern(pa, pa.Word(0), p);
  }
  return p;
}

}  // namespace

void C_data_set::Texture(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(4, 4, true);
  const std::string name = GameName(a.Text(0));
  const uint32_t w = static_cast<uint32_t>(a.Whole(1, 1, 1024));
  const uint32_t h = static_cast<uint32_t>(a.Whole(2, 1, 1024));
  AddFile(name, Encode(a, name, Picture(src, n, w, h, a.U32(3), "pattern")), Where(src, n));
  texture_colours_[LowerName(name)] = a.U32(3);
  const S_y3d_node* alpha = nullptr;
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    if (s.key == "pattern") {
      if (sa.Count() < 1) sa.Bad("needs a pattern");
    } else if (s.key == "alpha") {
      if (alpha) sa.Bad("is given twice");
      alpha = &s;
    } else if (s.key != "alphapattern") {
      sa.Bad("is not a statement of a texture (pattern, alpha, alphapattern)");
    }
  }
  if (!alpha) {
    for (const S_y3d_node& s : n.children)
      if (s.key == "alphapattern") C_args(src, s).Bad("needs an alpha statement before it");
    return;
  }
  // The companion: grey A, drawn over by its own patterns.
  C_args sa(src, *alpha);
  sa.Expect(1, 1);
  const uint32_t grey = static_cast<uint32_t>(sa.Whole(0, 0, 255));
  const std::string companion = AlphaCompanionName(name);
  AddFile(
      companion,
      Encode(sa, companion, Picture(src, n, w, h, 0xFF000000u | grey * 0x010101u, "alphapattern")),
      Where(src, *alpha));
}

}  // namespace sample_data
