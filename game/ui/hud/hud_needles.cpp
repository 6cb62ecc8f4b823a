// The dashboard needles and the clock hands.
#include <algorithm>
#include <cmath>

#include "game/ui/hud.h"

namespace {

// Angles are in radians, clockwise from straight up. Values from min to min + range map onto start
// to start + sweep. Pivot and lengths are in unscaled units from the dial's anchor, and a negative
// tail reaches behind the pivot.
struct S_needle_row {
  float start, sweep, min, range;
  float pivot_x, pivot_y;
  float tip, tail, tip_half, tail_half;
  uint32_t colour;
};

// PlaceAllNeedles reaches these rows by constant plus index, so their order matters. The fifth row
// sweeps two full turns over 24, so a value of 6 points straight down.
constexpr S_needle_row kNeedles[6] = {
    {3.6127f, 5.3405f, 0, 240, 90.5f, 91.5f, 80, -10, 0.9f, 1.8f, 0xff74130du},
    {3.4906f, 5.5849f, 0, 1, 37.5f, 37.5f, 27, -8, 0.9f, 1.8f, 0xff74130du},
    {-0.78537f, 1.5707f, 0, 1, 90.5f, 163.5f, 20, -2, 1, 2, 0xff74130du},
    {0, 6.283f, 0, 60, 42, 62, 32, -2, 1.2f, 1.8f, 0xff000000u},
    {0, 12.566f, 0, 24, 42, 62, 23, -2, 1.3f, 2, 0xff000000u},
    {0, 6.283f, 0, 60, 42, 80.5f, 10, -5, 0.9f, 1.4f, 0xff000000u},
};

}  // namespace

void C_hud::PlaceNeedle(int row, S_hud_needle& needle, const S_hud_point& anchor) const {
  if (row < 0 || row >= 6) return;
  const S_needle_row& r = kNeedles[row];
  // Values outside the range rest at the dial's ends. In the first row 120 gives t = 0.5 and an
  // angle of about 6.283, straight up.
  const float t = std::clamp((needle.value - r.min) / r.range, 0.0f, 1.0f);
  const float a = r.start + t * r.sweep;
  const float dx = std::sin(a), dy = -std::cos(a);
  const float nx = std::cos(a), ny = std::sin(a);
  const float sx = layout.needle_scale_x, sy = layout.needle_scale_y;
  auto corner = [&](float length, float half) {
    // Scaling comes after the rotation, so the needle stretches with its dial when the two scales
    // differ.
    const float x = r.pivot_x + length * dx + half * nx;
    const float y = r.pivot_y + length * dy + half * ny;
    return S_screen_vertex{anchor.x + x * sx, anchor.y + y * sy, 0.0f, 1.0f, r.colour, 0, 0, 0};
  };
  const S_screen_vertex tip_a = corner(r.tip, r.tip_half), tip_b = corner(r.tip, -r.tip_half);
  const S_screen_vertex tail_a = corner(r.tail, r.tail_half), tail_b = corner(r.tail, -r.tail_half);
  needle.v[0] = tip_a;
  needle.v[1] = tip_b;
  needle.v[2] = tail_a;
  needle.v[3] = tip_b;
  needle.v[4] = tail_b;
  needle.v[5] = tail_a;
}

// The anchors and needle scales in layout must be set first, as SetupLayout does.
void C_hud::PlaceAllNeedles() {
  for (int i = 0; i < 3; ++i)
    PlaceNeedle(kNeedleSpeed + i, car_display.needles[i],
                i == 1 ? layout.engine_dial : layout.speedometer);
  for (int i = 0; i < 3; ++i) PlaceNeedle(kHandMinutes + i, clock.hands[i], layout.clock);
}
