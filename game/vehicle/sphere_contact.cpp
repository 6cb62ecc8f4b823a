/*
 * Finds when two moving spheres touch by solving a quadratic in their relative motion, once
 * overlap and equal velocities are ruled out.
 */
#include "game/vehicle/sphere_contact.h"

#include <cmath>

float PredictSphereContact(const S_vector& position_a, const S_vector& velocity_a, float radius_a,
                           const S_vector& position_b, const S_vector& velocity_b, float radius_b) {
  const S_vector d = position_b - position_a;
  const S_vector w = velocity_b - velocity_a;
  const float r = radius_a + radius_b;
  const float dd = d.Dot(d);
  if (dd <= r * r) return 0.0f;
  const float ww = w.Dot(w);
  if (ww <= 0.0f) return -1.0f;
  const float b = 2.0f * d.Dot(w);
  const float q = b * b - 4.0f * ww * (dd - r * r);
  if (q < 0.0f) return q;
  const float root = std::sqrt(q);
  const float t1 = (root - b) / (2.0f * ww);
  const float t2 = (-b - root) / (2.0f * ww);
  // Distance 10, radii sum 2, closing at 4: q is 256, so t1 is 3 and t2, the first touch, is 2.
  return t1 < t2 ? t1 : t2;
}
