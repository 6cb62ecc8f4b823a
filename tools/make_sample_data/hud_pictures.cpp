// The HUD's pictures, drawn by the tool where the HUD reads them:
//   hudpicture "maps/1int.tga" KIND { mph; night }
// KIND: interface (the atlas of icons, plates, gear drum and pointer), numbers
// (the digit strip), dial (clock, speedometer, rev counter, lamp and the
// odometer's digit column), gearbox (automatic and manual lamps), fuel (the
// low-fuel lamp), logo (the corner mark under the clock). And the maps:
//   mappicture "maps/0mapar.bmp" W H "mission" { hud | area WEST NORTH EAST SOUTH; night }
// draws the mission's scene from above: every box of its scene in its
// material's colour, the higher over the lower, walls edged dark; "hud" takes
// the area the HUD's map window reads, otherwise the scene's sectors.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ui/hud.h"
#include "game/ui/hud/font_atlas.h"
#include "platform/texture_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// A picture being drawn: colours blend over what is there by their alpha.
struct S_canvas {
  uint32_t w, h;
  std::vector<uint32_t> px;
  S_canvas(uint32_t width, uint32_t height, uint32_t fill)
      : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}

  void Blend(int x, int y, uint32_t c, float cover = 1) {
    if (x < 0 || y < 0 || x >= static_cast<int>(w) || y >= static_cast<int>(h)) return;
    uint32_t& d = px[static_cast<size_t>(y) * w + static_cast<uint32_t>(x)];
    const float a = static_cast<float>(c >> 24) / 255.0f * std::clamp(cover, 0.0f, 1.0f);
    const float da = static_cast<float>(d >> 24) / 255.0f;
    const float oa = a + da * (1 - a);
    if (oa <= 0) return;
    uint32_t out = static_cast<uint32_t>(std::lround(oa * 255)) << 24;
    for (int s : {16, 8, 0}) {
      const float sc = static_cast<float>((c >> s) & 255), dc = static_cast<float>((d >> s) & 255);
      const float v = (sc * a + dc * da * (1 - a)) / oa;
      out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    d = out;
  }
  void Rect(float x0, float y0, float x1, float y1, uint32_t c) {
    for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
      for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x)
        Blend(x, y, c);
  }
  // Clears a rectangle to one colour (no blending), for the atlas cells.
  void Set(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(h)); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(w)); ++x)
        px[static_cast<size_t>(y) * w + static_cast<uint32_t>(x)] = c;
  }
  // A shape given by a coverage test, sampled 4 x 4 times a pixel.
  template <class F>
  void Shape(float x0, float y0, float x1, float y1, uint32_t c, F inside) {
    for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
      for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
        int n = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            n += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                        static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4);
        if (n) Blend(x, y, c, static_cast<float>(n) / 16);
      }
  }
  void Disc(float cx, float cy, float r, uint32_t c) {
    Shape(cx - r, cy - r, cx + r + 1, cy + r + 1, c, [&](float x, float y) {
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    });
  }
  void Ring(float cx, float cy, float r, float width, uint32_t c) {
    Shape(cx - r, cy - r, cx + r + 1, cy + r + 1, c, [&](float x, float y) {
      const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      return d <= r && d >= r - width;
    });
  }
  void Line(float ax, float ay, float bx, float by, float width, uint32_t c) {
    const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const float r = width / 2;
    Shape(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r + 1,
          std::max(ay, by) + r + 1, c, [&](float x, float y) {
            float t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = ax + t * dx - x, ey = ay + t * dy - y;
            return ex * ex + ey * ey <= r * r;
          });
  }
  void Polygon(const std::vector<std::pair<float, float>>& p, uint32_t c) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto [x, y] : p) {
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    Shape(x0, y0, x1 + 1, y1 + 1, c, [&](float x, float y) {
      bool in = false;
      for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].second > y) != (p[j].second > y) &&
            x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) +
                    p[i].first)
          in = !in;
      return in;
    });
  }
};

// Text in the fonts' glyph shapes: each glyph pixel sx x sy picture pixels,
// a column of gap between glyphs. x is the left edge, or the centre with centre.
float TextWidth(const std::string& text, float sx) {
  return text.empty() ? 0 : (6 * static_cast<float>(text.size()) - 1) * sx;
}
void Text(S_canvas& c, const std::string& text, float x, float y, float sx, float sy,
          uint32_t colour, bool centre = false) {
  if (centre) x -= TextWidth(text, sx) / 2;
  for (char ch : text) {
    if (const uint8_t* rows = GlyphRows(static_cast<uint8_t>(ch)))
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 5; ++col)
          if (rows[row] & (0x10 >> col))
            c.Shape(x + static_cast<float>(col) * sx, y + static_cast<float>(row) * sy,
                    x + static_cast<float>(col + 1) * sx, y + static_cast<float>(row + 1) * sy,
                    colour, [&](float px, float py) {
                      return px >= x + static_cast<float>(col) * sx &&
                             px < x + static_cast<float>(col + 1) * sx &&
                             py >= y + static_cast<float>(row) * sy &&
                             py < y + static_cast<float>(row + 1) * sy;
                    });
    x += 6 * sx;
  }
}

// A rounded plate with a lighter rim.
void Plate(S_canvas& c, float x0, float y0, float x1, float y1, float r, uint32_t fill,
           uint32_t rim) {
  auto in = [&](float x, float y, float inset) {
    const float ix0 = x0 + r, iy0 = y0 + r, ix1 = x1 - r, iy1 = y1 - r;
    const float dx = std::max({ix0 - x, 0.0f, x - ix1}), dy = std::max({iy0 - y, 0.0f, y - iy1});
    return dx * dx + dy * dy <= (r - inset) * (r - inset) && x >= x0 + inset && x <= x1 - inset &&
           y >= y0 + inset && y <= y1 - inset;
  };
  c.Shape(x0, y0, x1, y1, rim, [&](float x, float y) { return in(x, y, 0); });
  c.Shape(x0, y0, x1, y1, fill, [&](float x, float y) { return in(x, y, 1.5f); });
}

// ---- the interface atlas "1int.tga" (256 x 256) ----

// Its cells, in pixels, as the HUD's texture rectangles name them.
void InterfaceAtlas(S_canvas& c) {
  const uint32_t plate = 0xC0101418u, rim = 0xE0D0D0C8u;
  // The ammunition plate (rows 1..24; drawn 65 x 23 units): a cartridge at
  // its left, the rounds written over the rest.
  Plate(c, 0, 1, 252, 24, 8, plate, rim);
  c.Rect(14, 8, 34, 17, 0xFFD8A030u);
  c.Shape(34, 8, 46, 17, 0xFFB8B8B0u, [](float x, float y) {
    return (x - 34) * (x - 34) / 144 + (y - 12.5f) * (y - 12.5f) / 20.25f <= 1;
  });
  // The car damage bar's fill (rows 24..48) and its frame (rows 48..72).
  for (int x = 0; x < 252; ++x) {
    const float t = static_cast<float>(x) / 251;
    const uint32_t r = static_cast<uint32_t>(std::lround(60 + 180 * t));
    const uint32_t g = static_cast<uint32_t>(std::lround(190 - 150 * t));
    c.Set(x, 28, x + 1, 44, 0xFF000000u | r << 16 | g << 8 | 0x20u);
  }
  Plate(c, 0, 48, 252, 72, 6, 0x60101418u, rim);
  c.Set(4, 52, 248, 68, 0x40000000u);
  // The player's row of the status panel (rows 73..96; drawn 51 x 23
  // units): a red cross, the health written over the rest.
  Plate(c, 0, 73, 204, 96, 8, plate, rim);
  c.Rect(16, 81, 48, 88, 0xFFE02828u);
  c.Rect(28, 77, 36, 92, 0xFFE02828u);
  // Wingman row 1 (rows 96..119, a figure on a plate); its foot shares rows
  // with the level icon, so the plate ends above it. Rows 2..7 share theirs
  // with the icons and the radar below.
  Plate(c, 0, 97, 204, 113, 6, plate, rim);
  c.Disc(30, 101.5f, 2.5f, 0xFFE0E0D8u);
  c.Rect(25, 105, 35, 111, 0xFFE0E0D8u);
  // The level icon (x 1..34, y 113..146): a star.
  {
    std::vector<std::pair<float, float>> star;
    for (int k = 0; k < 10; ++k) {
      const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 5;
      const float r = k % 2 ? 5.5f : 12.0f;
      star.push_back({17.5f + r * std::sin(a), 132.5f - r * std::cos(a)});
    }
    c.Polygon(star, 0xFFF0C830u);
  }
  // The map window's target (x 64..91, y 116..143): a red ring with a dot.
  c.Ring(77.5f, 129.5f, 12, 3, 0xFFE02020u);
  c.Disc(77.5f, 129.5f, 3, 0xFFE02020u);
  // The radar's ground (x 1..109, y 148..255): a dark round screen, its rings
  // and cross faint. The menu pointer's cell (x 20..88, y 233..250) lies
  // wholly inside that square, which the radar draws whole: the disc ends
  // above the cell, and the pointer shows under it on the radar.
  const float rx = 55, ry = 190, rr = 42;
  c.Disc(rx, ry, rr, 0xB0102018u);
  c.Ring(rx, ry, rr, 2.5f, 0xFFC8D0C8u);
  c.Ring(rx, ry, 28, 1, 0x6090D0A0u);
  c.Ring(rx, ry, 14, 1, 0x6090D0A0u);
  c.Line(rx, ry - rr + 2, rx, ry + rr - 2, 1, 0x5090D0A0u);
  c.Line(rx - rr + 2, ry, rx + rr - 2, ry, 1, 0x5090D0A0u);
  // The compass face (x 187..255, y 172..241) and its needle's shaft (the
  // strip y 212..228 from x 12, the tip at its right end).
  c.Disc(221, 206.5f, 33, 0xB0101418u);
  c.Ring(221, 206.5f, 33, 2.5f, 0xFFC8C8C0u);
  Text(c, "N", 221, 178, 1.5f, 1.5f, kWhite, true);
  c.Line(112, 220, 180, 220, 3, 0xFFE04030u);
  // The menu pointer (x 20..88, y 233..250, drawn 15 x 15 pixels): an
  // arrow pointing up and to the left.
  c.Polygon({{21, 233}, {86, 246}, {56, 244}, {40, 250}}, 0xFF000000u);
  c.Polygon({{25, 235}, {78, 245}, {54, 243}, {40, 247}}, kWhite);
  // The gear drum (x 208..252): position p shows rows 91 + 11p .. 112 + 11p,
  // reverse (-1), neutral (0) and the gears 1..6 each centred in its row.
  c.Set(206, 78, 254, 190, 0xFF101010u);
  static const char* const kGears[] = {"R", "N", "1", "2", "3", "4", "5", "6"};
  for (int p = -1; p <= 6; ++p) {
    const float centre = 101.5f + 11.0f * static_cast<float>(p);
    // Bold: the window shows the drum at about half a pixel a unit.
    const uint32_t ink = p < 0 ? 0xFFFF6040u : kWhite;
    for (float dx : {-0.6f, 0.6f}) Text(c, kGears[p + 1], 230 + dx, centre - 5, 3, 1.25f, ink, true);
  }
}

// ---- the digit strip "1numbers.tga" (128 x 16) ----

// Digit d at x 11d (11 pixels wide), the slash at x 110..121: white with a
// dark edge, so that the panel's numbers read over any picture.
void DigitStrip(S_canvas& c) {
  auto glyph = [&](const std::string& t, float x) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (dx || dy)
          Text(c, t, x + 0.5f + static_cast<float>(dx), static_cast<float>(dy) + 0, 2, 2,
               0xC0000000u);
    Text(c, t, x + 0.5f, 0, 2, 2, kWhite);
  };
  for (int d = 0; d < 10; ++d) glyph(std::string(1, static_cast<char>('0' + d)), 11.0f * d);
  glyph("/", 110);
}

// ---- the dashboard dial "2int.tga" and its kin (256 x 256) ----

struct S_dial_style {
  bool mph = false, night = false;
};

// A point at angle a (0 up, clockwise) and distance r from (cx, cy).
std::pair<float, float> Polar(float cx, float cy, float a, float r) {
  return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

void Dial(S_canvas& c, const S_dial_style& style) {
  const uint32_t face = style.night ? 0xF0101820u : 0xF0F0ECE0u;
  const uint32_t ink = style.night ? 0xFF70E0A0u : 0xFF181818u;
  const uint32_t rim = style.night ? 0xFF406070u : 0xFF303030u;
  const uint32_t red = 0xFFD02020u;

  // The clock face (x 1..90, y 1..112, drawn 86 x 105 units): the hands
  // turn about (42, 62) units, the seconds hand about (42, 80.5).
  {
    const float kx = 89.0f / 86, ky = 111.0f / 105;
    const float cx = 1 + 42 * kx, cy = 1 + 62 * ky;
    Plate(c, 1, 1, 90, 112, 10, 0xC0101418u, 0xE0C8C8C0u);
    c.Disc(cx, cy, 37 * kx, face);
    c.Ring(cx, cy, 37 * kx, 2.5f, rim);
    for (int k = 0; k < 60; ++k) {
      const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 30;
      const float inner = k % 5 ? 33.0f : 29.0f;
      auto [ax, ay] = Polar(cx, cy, a, inner * kx);
      auto [bx, by] = Polar(cx, cy, a, 35 * kx);
      c.Line(ax, ay, bx, by, k % 5 ? 0.8f : 1.8f, ink);
    }
    for (int h = 1; h <= 12; ++h) {
      if (h != 12 && h != 3 && h != 6 && h != 9) continue;
      auto [x, y] = Polar(cx, cy, static_cast<float>(h) * std::numbers::pi_v<float> / 6, 22 * kx);
      Text(c, std::to_string(h), x, y - 4, 1, 1, ink, true);
    }
    const float scy = 1 + 80.5f * ky;
    c.Ring(cx, scy, 11 * kx, 1, rim);
  }

  // The speedometer (x 95..255, y 2..162, drawn 180 x 180 units): the
  // needle turns about (90.5, 91.5) units from 3.6127 rad for 0 km/h by
  // 5.3405 rad for 240 km/h. The face stops short of the picture's right
  // edge, where the odometer's digits stand.
  {
    const float k = 160.0f / 180;
    const float cx = 95 + 90.5f * k, cy = 2 + 91.5f * k, r = 77 * k;
    c.Disc(cx, cy, r, face);
    c.Ring(cx, cy, r, 3, rim);
    const float start = 3.6127f, sweep = 5.3405f;
    const float top = style.mph ? 140 : 240, unit = style.mph ? 1.609344f : 1;
    const float step = style.mph ? 10 : 10;
    for (float v = 0; v <= top + 0.01f; v += step) {
      const float a = start + sweep * v * unit / 240;
      const bool major = std::fmod(v, style.mph ? 20 : 20) < 0.01f;
      auto [ax, ay] = Polar(cx, cy, a, (major ? 60 : 65) * k);
      auto [bx, by] = Polar(cx, cy, a, 72 * k);
      c.Line(ax, ay, bx, by, major ? 2.2f : 1, v * unit >= 200 ? red : ink);
      if (!major) continue;
      auto [tx, ty] = Polar(cx, cy, a, 48 * k);
      Text(c, std::to_string(static_cast<int>(v)), tx, ty - 3.5f, 1, 1, ink, true);
    }
    Text(c, style.mph ? "mph" : "km/h", cx, cy + 40 * k, 1, 1, ink, true);
    // The gear drum's window (78, 63 units; 25 x 14) and the odometer's
    // cells (62..118, 104..117 units).
    c.Rect(95 + 76 * k, 2 + 61 * k, 95 + 105 * k, 2 + 79 * k, rim);
    c.Rect(95 + 78 * k, 2 + 63 * k, 95 + 103 * k, 2 + 77 * k, kBlack);
    c.Rect(95 + 60 * k, 2 + 102 * k, 95 + 120 * k, 2 + 119 * k, rim);
    c.Rect(95 + 62 * k, 2 + 104 * k, 95 + 118 * k, 2 + 117 * k, kBlack);
    c.Disc(cx, cy, 5, rim);
  }

  // The odometer's digit column (x 244..255): digit d in rows 130 - 13d ..
  // 142 - 13d, and a 0 above the 9 for the roll to the next ten.
  c.Set(244, 0, 256, 143, kBlack);
  for (int d = 0; d <= 10; ++d)
    Text(c, std::to_string(d % 10), 250, 130.0f - 13.0f * static_cast<float>(d) + 2, 1, 1,
         kWhite, true);

  // The rev counter (x 109..185, y 165..241, drawn 76 x 76 units): the
  // needle turns about (37.5, 37.5) from 3.4906 rad by 5.5849 rad.
  {
    const float cx = 109 + 37.5f, cy = 165 + 37.5f, r = 37;
    c.Disc(cx, cy, r, face);
    c.Ring(cx, cy, r, 2.5f, rim);
    for (int t = 0; t <= 10; ++t) {
      const float a = 3.4906f + 5.5849f * static_cast<float>(t) / 10;
      auto [ax, ay] = Polar(cx, cy, a, t % 2 ? 29.0f : 26.0f);
      auto [bx, by] = Polar(cx, cy, a, 33);
      c.Line(ax, ay, bx, by, t % 2 ? 1.0f : 2.0f, t >= 8 ? red : ink);
      if (t % 2) continue;
      auto [tx, ty] = Polar(cx, cy, a, 19);
      Text(c, std::to_string(t), tx, ty - 3.5f, 1, 1, t >= 8 ? red : ink, true);
    }
    Text(c, "x1000", cx, cy + 14, 1, 1, ink, true);
    c.Disc(cx, cy, 3, rim);
  }

  // The diamond lamp (x 35..63, y 116..144): an amber light.
  c.Disc(49, 130, 13, 0xFF402000u);
  c.Disc(49, 130, 11, 0xFFF0A020u);
}

// ---- the gearbox lamps "2intauto.tga" (128 x 128) ----

// The left half for an automatic gearbox ("A"), the right half for the
// manual one ("M").
void Gearbox(S_canvas& c, bool night) {
  const uint32_t fill = night ? 0xD0102030u : 0xD0181C20u;
  Plate(c, 4, 36, 60, 92, 14, fill, 0xFFC8C8C0u);
  Plate(c, 68, 36, 124, 92, 14, fill, 0xFFC8C8C0u);
  Text(c, "A", 32, 48, 6, 4, 0xFF60E080u, true);
  Text(c, "M", 96, 48, 6, 4, 0xFFF0C040u, true);
}

// ---- the low-fuel lamp "2intbenal.tga" (64 x 64) ----

void FuelLamp(S_canvas& c) {
  c.Disc(32, 32, 30, 0xFF402000u);
  c.Disc(32, 32, 27, 0xFFF0A020u);
  c.Rect(20, 18, 36, 48, 0xFF302000u);
  c.Rect(23, 21, 33, 30, 0xFFF0A020u);
  c.Line(36, 24, 44, 30, 3, 0xFF302000u);
  c.Line(44, 30, 44, 44, 3, 0xFF302000u);
}

// ---- the corner mark "logoplay.bmp" (64 x 96; drawn 93 x 128 units) ----

// Drawn over the clock: see-through but for the name along its foot.
void Logo(S_canvas& c) {
  Plate(c, 4, 80, 62, 94, 5, 0xC0101418u, 0xE0C8C8C0u);
  Text(c, "KAVRA", 33, 83, 1.6f, 1, 0xFFF0E8D0u, true);
}

}  // namespace

void C_data_set::HudPicture(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(2, 2, true);
  const std::string name = GameName(a.Text(0));
  const std::string& kind = a.Word(1);
  S_dial_style style;
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    sa.Expect(0, 0);
    if (s.key == "mph")
      style.mph = true;
    else if (s.key == "night")
      style.night = true;
    else
      sa.Bad("is not a statement of a HUD picture (mph, night)");
  }
  struct S_kind {
    const char* word;
    uint32_t w, h;
  };
  static const S_kind kKinds[] = {{"interface", 256, 256}, {"numbers", 128, 16},
                                  {"dial", 256, 256},      {"gearbox", 128, 128},
                                  {"fuel", 64, 64},        {"logo", 64, 96}};
  const S_kind* k = nullptr;
  for (const S_kind& each : kKinds)
    if (kind == each.word) k = &each;
  if (!k) a.Bad("knows no HUD picture \"" + kind + "\" (interface, numbers, dial, gearbox, fuel, logo)");
  S_canvas c(k->w, k->h, kClear);
  if (kind == "interface") InterfaceAtlas(c);
  if (kind == "numbers") DigitStrip(c);
  if (kind == "dial") Dial(c, style);
  if (kind == "gearbox") Gearbox(c, style.night);
  if (kind == "fuel") FuelLamp(c);
  if (kind == "logo") Logo(c);
  const std::string lower = LowerName(name);
  const bool bmp = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0;
  const bool tga = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".tga") == 0;
  if (!bmp && !tga) a.Bad("makes .tga or .bmp pictures only");
  AddFile(name, bmp ? WriteBmp32(c.w, c.h, c.px) : WriteTga32(c.w, c.h, c.px), Where(src, n));
}

// ---- maps drawn from a mission's scene ----

namespace {

struct S_map_box {
  float x0, z0, x1, z1;  // the box's corners in the scene, before the turn
  float ox, oz;          // its frame's place
  float qx, qy, qz, qw;  // its frame's turn (unit quaternion)
  float top;
  uint32_t colour;
};

uint32_t Scale(uint32_t a, float r, float g, float b) {
  auto ch = [](uint32_t v, float f) {
    return static_cast<uint32_t>(std::clamp(std::lround(static_cast<float>(v) * f), 0L, 255L));
  };
  return (a & 0xFF000000u) | ch((a >> 16) & 255, r) << 16 | ch((a >> 8) & 255, g) << 8 |
         ch(a & 255, b);
}

struct S_map_place {
  float x = 0, y = 0, z = 0;
  float qx = 0, qy = 0, qz = 0, qw = 1;
};

// The scene's boxes with their material's colour, through frames and sectors.
void CollectBoxes(const S_source& src, const std::vector<S_y3d_node>& nodes, S_map_place place,
                  const std::map<std::string, uint32_t>& materials, std::vector<S_map_box>& out) {
  S_map_place here = place;
  for (const S_y3d_node& s : nodes) {
    C_args sa(src, s);
    if (s.key == "pos" && sa.Count() == 3) {
      // A frame's place is in its parent's space: turned by the parent.
      const float x = sa.Float(0), y = sa.Float(1), z = sa.Float(2);
      here.x = place.x + x, here.y = place.y + y, here.z = place.z + z;
    } else if (s.key == "rot" && sa.Count() == 4) {
      here.qw = sa.Float(0), here.qx = sa.Float(1), here.qy = sa.Float(2), here.qz = sa.Float(3);
    }
  }
  for (const S_y3d_node& s : nodes) {
    if (s.key == "backdrop") continue;
    if (s.key == "boxmesh") {
      C_args sa(src, s);
      if (sa.Count() < 7) continue;
      const auto m = materials.find(LowerName(sa.Text(6)));
      if (m == materials.end() || (m->second >> 24) < 0x80) continue;
      out.push_back({sa.Float(0), sa.Float(2), sa.Float(3), sa.Float(5), here.x, here.z, here.qx,
                     here.qy, here.qz, here.qw, here.y + sa.Float(4), m->second});
    } else if (!s.children.empty() && s.key != "material" && s.key != "mesh") {
      CollectBoxes(src, s.children, here, materials, out);
    }
  }
}

}  // namespace

void C_data_set::MapPicture(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(4, 4, true);
  const std::string name = GameName(a.Text(0));
  const uint32_t w = static_cast<uint32_t>(a.Whole(1, 8, 2048));
  const uint32_t h = static_cast<uint32_t>(a.Whole(2, 8, 2048));
  const std::string& mission = a.Text(3);
  if (!IsPlainName(mission)) a.Bad("needs a plain mission name");
  bool hud = false, night = false, area_given = false;
  float west = 0, north = 0, east = 0, south = 0;
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    if (s.key == "hud") {
      sa.Expect(0, 0);
      hud = true;
    } else if (s.key == "night") {
      sa.Expect(0, 0);
      night = true;
    } else if (s.key == "area") {
      sa.Expect(4, 4);
      west = sa.Float(0), north = sa.Float(1), east = sa.Float(2), south = sa.Float(3);
      if (!(east > west) || !(north > south)) sa.Bad("needs WEST below EAST and SOUTH below NORTH");
      area_given = true;
    } else {
      sa.Bad("is not a statement of a map picture (hud, area, night)");
    }
  }
  if (hud && area_given) a.Bad("takes hud or an area, not both");

  const S_source ms = desc_.Parse("missions/" + mission + "/mission.txt");
  const S_y3d_node* scene = nullptr;
  for (const S_y3d_node& s : ms.doc.body)
    if (s.key == "scene") scene = &s;
  if (!scene) a.Bad("names a mission without a scene");
  // Materials: their colour times their texture's.
  std::map<std::string, uint32_t> materials;
  for (const S_y3d_node& s : scene->children) {
    if (s.key != "material") continue;
    C_args ma(ms, s);
    float r = 1, g = 1, b = 1, alpha = 1;
    uint32_t base = 0xFFC0C0C0u;
    bool sky = false;
    for (const S_y3d_node& p : s.children) {
      C_args pa(ms, p);
      if (p.key == "color" && pa.Count() == 3) r = pa.Float(0), g = pa.Float(1), b = pa.Float(2);
      if (p.key == "alpha" && pa.Count() == 1) alpha = pa.Float(0);
      if (p.key == "flags" && pa.Count() == 1 && (pa.U32(0) & 0x80)) sky = true;
      if (p.key == "texture" && pa.Count() == 1) {
        const auto t = texture_colours_.find(LowerName(GameName("maps/" + pa.Text(0))));
        if (t != texture_colours_.end()) base = t->second;
      }
    }
    if (sky) continue;
    const uint32_t a8 = static_cast<uint32_t>(std::clamp(std::lround(alpha * 255), 0L, 255L));
    materials[LowerName(ma.Text(0))] = Scale((base & 0xFFFFFFu) | a8 << 24, r, g, b);
  }
  std::vector<S_map_box> boxes;
  CollectBoxes(ms, scene->children, S_map_place{}, materials, boxes);
  if (boxes.empty()) a.Bad("names a mission whose scene has no boxes to draw");

  auto turn = [](const S_map_box& b, float x, float z) {
    // The quaternion's turn of (x, 0, z), then the frame's place.
    const float qx = b.qx, qy = b.qy, qz = b.qz, qw = b.qw;
    const float tx = 2 * qy * z, ty = 2 * (qz * x - qx * z), tz = -2 * qy * x;
    const float rx = x + qw * tx + (qy * tz - qz * ty);
    const float rz = z + qw * tz + (qx * ty - qy * tx);
    return std::pair<float, float>{b.ox + rx, b.oz + rz};
  };
  if (hud) {
    west = -kHudMapUOrigin / kHudMapUScale;
    east = (1 - kHudMapUOrigin) / kHudMapUScale;
    north = kHudMapVOrigin / kHudMapVScale;
    south = (kHudMapVOrigin - 1) / kHudMapVScale;
  } else if (!area_given) {
    // The scene's sectors (where the mission is played; every box of the
    // scene when no sector gives its box), widened to the picture's shape, a
    // margin around.
    west = 1e30f, east = -1e30f, south = 1e30f, north = -1e30f;
    auto take = [&](float x, float z) {
      west = std::min(west, x), east = std::max(east, x);
      south = std::min(south, z), north = std::max(north, z);
    };
    for (const S_y3d_node& s : scene->children) {
      if (s.key != "sector") continue;
      float px = 0, pz = 0;
      for (const S_y3d_node& p : s.children) {
        C_args pa(ms, p);
        if (p.key == "pos" && pa.Count() == 3) px = pa.Float(0), pz = pa.Float(2);
      }
      for (const S_y3d_node& p : s.children) {
        C_args pa(ms, p);
        if (p.key != "box" || pa.Count() != 6) continue;
        take(px + pa.Float(0), pz + pa.Float(2));
        take(px + pa.Float(3), pz + pa.Float(5));
      }
    }
    if (!(east > west) || !(north > south))
      for (const S_map_box& b : boxes)
        for (auto [x, z] : {turn(b, b.x0, b.z0), turn(b, b.x1, b.z1), turn(b, b.x0, b.z1),
                            turn(b, b.x1, b.z0)})
          take(x, z);
    const float cx = (west + east) / 2, cz = (south + north) / 2;
    float half_w = (east - west) / 2 * 1.05f, half_h = (north - south) / 2 * 1.05f;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    if (half_w / half_h < aspect)
      half_w = half_h * aspect;
    else
      half_h = half_w / aspect;
    west = cx - half_w, east = cx + half_w, south = cz - half_h, north = cz + half_h;
  }
  const float kx = static_cast<float>(w) / (east - west), kz = static_cast<float>(h) / (north - south);
  S_canvas c(w, h, night ? 0xFF101820u : 0xFF5A7A48u);
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const S_map_box& p, const S_map_box& q) { return p.top < q.top; });
  for (const S_map_box& b : boxes) {
    std::vector<std::pair<float, float>> poly;
    for (auto [x, z] : {turn(b, b.x0, b.z0), turn(b, b.x1, b.z0), turn(b, b.x1, b.z1),
                        turn(b, b.x0, b.z1)})
      poly.push_back({(x - west) * kx, (north - z) * kz});
    uint32_t colour = b.colour;
    if (night) colour = Scale(colour, 0.35f, 0.4f, 0.55f);
    c.Polygon(poly, colour);
    // What stands above the street (walls, roofs) gets a dark edge.
    if (b.top > 1.0f)
      for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        c.Line(p.first, p.second, q.first, q.second, 1, 0xC0202020u);
      }
  }
  const std::string lower = LowerName(name);
  if (lower.size() <= 4 || lower.compare(lower.size() - 4, 4, ".bmp") != 0)
    a.Bad("makes .bmp maps only");
  AddFile(name, WriteBmp24(w, h, c.px), Where(src, n));
}

}  // namespace sample_data
