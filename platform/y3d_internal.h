// Helpers shared by the engine's own sources (not part of the interface).
#pragma once

#include <cmath>
#include <utility>

#include "platform/math3d.h"

namespace y3d_internal {

// Two-sided ray / triangle test (Moeller-Trumbore). True with the ray
// parameter t (hit = orig + dir * t) when the ray meets the triangle at t >= 0.
inline bool RayTriangle(const S_vector& orig, const S_vector& dir, const S_vector& a,
                        const S_vector& b, const S_vector& c, float& t) {
  const S_vector e1 = b - a, e2 = c - a;
  const S_vector p = dir.Cross(e2);
  const float det = e1.Dot(p);
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const S_vector s = orig - a;
  const float u = s.Dot(p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const S_vector q = s.Cross(e1);
  const float v = dir.Dot(q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = e2.Dot(q) * inv;
  return t >= 0.0f;
}

// Slab test of a ray against a box: true when the segment orig + dir * [0, tmax]
// meets it.
inline bool RayBox(const S_vector& orig, const S_vector& dir, const S_vector& lo,
                   const S_vector& hi, float tmax) {
  float t0 = 0.0f, t1 = tmax;
  const float o[3] = {orig.x, orig.y, orig.z}, d[3] = {dir.x, dir.y, dir.z};
  const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-20f) {
      if (o[i] < l[i] || o[i] > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float a = (l[i] - o[i]) * inv, b = (h[i] - o[i]) * inv;
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    if (t0 > t1) return false;
  }
  return true;
}

inline bool InBox(const S_vector& p, const S_vector& lo, const S_vector& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

}  // namespace y3d_internal
