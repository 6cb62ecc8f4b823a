#include "game/framework/ease.h"

float EaseInOut(float u, float ease_out, float ease_in) {
  float a = ease_out;
  float b = ease_in;
  const float sum = a + b;
  if (sum < 0.001f || u <= 0.0f || u >= 1.0f) return u;
  if (sum > 1.0f) {
    a /= sum;
    b /= sum;
  }
  // The speed rises linearly over a, stays at k and falls linearly over b;
  // k makes the whole way 1.
  const float k = 1.0f / (2.0f - a - b);
  if (u < a) return k / a * u * u;
  if (u < 1.0f - b) return k * (2.0f * u - a);
  const float v = 1.0f - u;
  return 1.0f - k / b * v * v;
}
