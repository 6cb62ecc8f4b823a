// Octant tables and the eight-direction probe.
#include "game/navigation/direction_probes.h"

#include <bit>
#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"

namespace {

// Maps horizontal directions to eight numbered octants and measures the free room in each. The
// probe scales the unit table and casts rays from a point, while GetDirectionOctant goes from a
// vector to an index, so tables and function must keep the same order of turning.
constexpr float kOctantDiagonal = std::bit_cast<float>(0x3F3504F3u);  // 0.7071

}  // namespace

const S_vector g_octant_dirs[8] = {
    {0.0f, 0.0f, 1.0f},  {kOctantDiagonal, 0.0f, kOctantDiagonal},
    {1.0f, 0.0f, 0.0f},  {kOctantDiagonal, 0.0f, -kOctantDiagonal},
    {0.0f, 0.0f, -1.0f}, {-kOctantDiagonal, 0.0f, -kOctantDiagonal},
    {-1.0f, 0.0f, 0.0f}, {-kOctantDiagonal, 0.0f, kOctantDiagonal},
};

const S_vector g_octant_steps[8] = {
    {0.0f, 0.0f, 1.0f},  {1.0f, 0.0f, 1.0f},   {1.0f, 0.0f, 0.0f},  {1.0f, 0.0f, -1.0f},
    {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 1.0f},
};

const S_vector g_up_vector{0.0f, 1.0f, 0.0f};

void RotateAboutY(S_vector& v, float angle) { RotateY(v, angle); }

S_vector ScaledVector(float s, float x, float y, float z) { return S_vector(s * x, s * y, s * z); }

void DivideVector(S_vector& v, float s) { v *= 1.0f / s; }

uint32_t ProbeDirections(const S_vector& p, float length, float* out_threshold) {
  float values[8];
  float sum = 0.0f;
  for (int i = 0; i < 8; ++i) {
    S_vector v = g_octant_dirs[i] * length;
    float total = 0.0f;
    // The turns add up because v is rotated in place: 0, then 0.25, then 0.25 - 0.5 = -0.25 rad.
    for (float turn : {0.0f, 0.25f, -0.5f}) {
      if (turn != 0.0f) RotateAboutY(v, turn);
      S_vector hit;
      total += CollTestLine(&p, &v, &hit, nullptr, kCollNoObjects, 0) ? (hit - p).Length() : length;
    }
    values[i] = total * 0.3334f;
    sum += values[i];
  }
  const float threshold = sum * 0.125f - 0.25f;
  uint32_t mask = 0;
  for (int i = 0; i < 8; ++i)
    if (values[i] >= threshold) mask |= 1u << i;
  if (out_threshold) *out_threshold = threshold;
  return mask;
}

int32_t GetDirectionOctant(const S_vector& d) {
  S_vector2 u(d);
  if (u.x * u.x + u.y * u.y > kMathTiny) Vec2Normalize(u);
  float a = AngleBetween2D(u, S_vector2(0.0f, 1.0f));
  if (a < 0.0f) a += kMathTwoPi;
  // Adding half a sector rounds to the nearest octant: a = 0.5 gives 0.893 * 1.273 = 1.14, octant
  // 1. Just below a full turn the result is 8, which wraps to 0.
  const int32_t octant = static_cast<int32_t>((a + kMathPi / 8.0f) * (4.0f / kMathPi));
  return octant >= 8 ? 0 : octant;
}
