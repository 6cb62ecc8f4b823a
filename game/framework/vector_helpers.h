// Small vector, angle and random helpers shared by characters, cars, AI and
// scripts. Operations on S_vector itself (Length, Normalize, Scale, ...) are
// members in platform/math3d.h. The 2D helpers work on S_vector2, which a
// position turns into by its x and z (S_vector2(pos)).
#pragma once

#include "platform/math3d.h"

[[nodiscard]] float Dot2D(const S_vector2& a, const S_vector2& b);
[[nodiscard]] S_vector2 Vector2Sub(const S_vector2& a, const S_vector2& b);  // a - b
[[nodiscard]] float Vector2Length(const S_vector2& v);
[[nodiscard]] S_vector2 Vec2Scale(const S_vector2& v, float s);
// Divides by the length only when it exceeds kMathTiny; shorter vectors stay.
void Vec2Normalize(S_vector2& v);

// Signed angle from a to b in radians, wrapped into [-pi, pi].
[[nodiscard]] float AngleBetween2D(const S_vector2& a, const S_vector2& b);
// Signed distance of p from the line through origin along direction (positive
// to the left of the direction); a direction shorter than kMathTiny is used
// unnormalised.
[[nodiscard]] float SignedLineDistance2D(const S_vector2& p, const S_vector2& origin,
                                         const S_vector2& direction);

// In place: v becomes (x cos a - z sin a, y, x sin a + z cos a).
void RotateY(S_vector& v, float angle);
// In place: RotateY, then y = 0, then S_vector::Normalize (a vertical vector
// becomes (0, 1, 0) by the normalisation's axis rule).
void RotateYFlat(S_vector& v, float angle);

[[nodiscard]] S_vector VecNegate(const S_vector& v);
// In place: a.x *= b.x, a.y *= b.y, a.z *= b.z.
void VecMulComponents(S_vector& a, const S_vector& b);

// GameRand() modulo n, or 0 without drawing when n < 1.
[[nodiscard]] int RandomInt(int n);
// GameRand() / 32767: 0 to 1, both ends included.
[[nodiscard]] float RandomFloat();
