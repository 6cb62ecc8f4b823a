/*
 * Arithmetic helpers for 2D and 3D vectors, and two draws from the game's random generator. The 2D
 * functions that divide by a length skip the division when it is tiny, so they do not divide by
 * zero.
 */
#include "game/framework/vector_helpers.h"

#include "platform/random.h"

float Dot2D(const S_vector2& a, const S_vector2& b) { return a.x * b.x + a.y * b.y; }

S_vector2 Vector2Sub(const S_vector2& a, const S_vector2& b) {
  return S_vector2(a.x - b.x, a.y - b.y);
}

float Vector2Length(const S_vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

S_vector2 Vec2Scale(const S_vector2& v, float s) { return S_vector2(v.x * s, v.y * s); }

void Vec2Normalize(S_vector2& v) {
  float l = Vector2Length(v);
  if (l > kMathTiny) {
    v.x /= l;
    v.y /= l;
  }
}

float AngleBetween2D(const S_vector2& a, const S_vector2& b) {
  float r = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
  // Both angles lie in [-pi, pi], so one turn is enough to correct the difference: from 170 to
  // -170 degrees gives -340, which becomes 20.
  if (r < -kMathPi) r += kMathTwoPi;
  if (r > kMathPi) r -= kMathTwoPi;
  return r;
}

float SignedLineDistance2D(const S_vector2& p, const S_vector2& origin,
                           const S_vector2& direction) {
  // The cross product is the distance times the direction's length: direction (2, 0) and p at (0,
  // 3) from the origin give 6, and dividing by 2 leaves 3.
  float r = direction.x * (p.y - origin.y) - direction.y * (p.x - origin.x);
  float l = Vector2Length(direction);
  if (l >= kMathTiny) r /= l;
  return r;
}

void RotateY(S_vector& v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  S_matrix m;
  m.Identity();
  m.m[0][0] = c;
  m.m[0][2] = s;
  m.m[2][0] = -s;
  m.m[2][2] = c;
  v = v.RotateByMatrix(m);
}

void RotateYFlat(S_vector& v, float angle) {
  RotateY(v, angle);
  v.y = 0.0f;
  v.Normalize();
}

S_vector VecNegate(const S_vector& v) { return S_vector(-v.x, -v.y, -v.z); }

void VecMulComponents(S_vector& a, const S_vector& b) {
  a.x *= b.x;
  a.y *= b.y;
  a.z *= b.z;
}

int RandomInt(int n) {
  // Also keeps the modulo below from dividing by zero.
  if (n < 1) return 0;
  return GameRand() % n;
}

float RandomFloat() { return static_cast<float>(GameRand()) * 3.0518509e-05f; }
