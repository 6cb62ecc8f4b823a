// The barrier's line test; its placement, volume and pool come with the
// police's road blocks.
#include "game/city/barrier.h"

#include <cmath>

C_barrier::C_barrier() { type = kActorBarrier; }
C_barrier::~C_barrier() = default;

bool C_barrier::TestLine(const S_vector& from, const S_vector& to) const {
  float dx = to.x - from.x, dz = to.z - from.z;
  const float d2 = dx * dx + dz * dz;
  // A very short motion is stretched to 0.1 m so that a slow wheel still
  // crosses the line it stands on.
  if (d2 < 0.01f) {
    const float length = std::sqrt(d2);
    const float f = length > 1e-8f ? 0.1f / length : 0.1f;
    dx *= f;
    dz *= f;
  }
  const float ax = segment[0], az = segment[1];
  const float ex = segment[2] - ax, ez = segment[3] - az;
  const float cross = dz * ex - dx * ez;
  if (std::fabs(cross) < 1e-8f) return false;  // parallel
  const float s = ((az - from.z) * dx - (ax - from.x) * dz) / cross;
  const float x = ax + s * ex, z = az + s * ez;
  // Where along the barrier, measured on its longer axis (whole metres
  // decide; a barrier shorter than a metre across z is measured along x).
  const bool along_x = std::trunc(std::fabs(ex)) > std::trunc(std::fabs(ez)) || ez == 0.0f;
  const float on_barrier = along_x ? (x - ax) / ex : (z - az) / ez;
  if (!(on_barrier >= 0.0f && on_barrier <= 1.0f)) return false;
  float on_motion;
  if (std::trunc(std::fabs(dx)) > std::trunc(std::fabs(dz)))
    on_motion = (x - from.x) / dx;
  else if (dz == 0.0f)
    return true;
  else
    on_motion = (z - from.z) / dz;
  return on_motion >= 0.0f && on_motion <= 1.0f;
}
