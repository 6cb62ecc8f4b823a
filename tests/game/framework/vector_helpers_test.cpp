#include "game/framework/vector_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/random.h"

namespace {

TEST(VectorHelpers, AngleBetween2DWrapsIntoMinusPiToPi) {
  struct Case {
    S_vector2 a, b;
    float want, tol;
  } cases[] = {
      {{1, 0}, {-1, -0.0001f}, -kMathPi + 0.0001f, 1e-6f},  // just short of -pi, not +pi
      {{0, 1}, {0, 1}, 0.0f, 0.0f},
      {{1, 0}, {0, 1}, kMathPi / 2, 1e-6f},
      {{0, 1}, {1, 0}, -kMathPi / 2, 1e-6f},
      // Raw difference near +2pi and near -2pi: both wrap to a small angle.
      {{-1, -0.0001f}, {-1, 0.0001f}, -0.0002f, 1e-5f},
      {{-1, 0.0001f}, {-1, -0.0001f}, 0.0002f, 1e-5f},
      {{3, 0}, {0, -0.5f}, -kMathPi / 2, 1e-6f},  // lengths do not matter
  };
  for (const Case& c : cases) {
    float r = AngleBetween2D(c.a, c.b);
    EXPECT_NEAR(r, c.want, c.tol) << "(" << c.a.x << ", " << c.a.y << ") to (" << c.b.x << ", "
                                  << c.b.y << ")";
    EXPECT_GE(r, -kMathPi);
    EXPECT_LE(r, kMathPi);
  }
}

TEST(VectorHelpers, Vector2FromPositionTakesXAndZ) {
  S_vector2 v(S_vector(3, 100, -4));
  EXPECT_EQ(v, S_vector2(3, -4));
  EXPECT_EQ(Vector2Length(v), 5.0f);
  EXPECT_EQ(Dot2D(v, S_vector2(2, 1)), 2.0f);
  EXPECT_EQ(Vector2Sub(v, S_vector2(1, 1)), S_vector2(2, -5));
  EXPECT_EQ(Vec2Scale(v, -2.0f), S_vector2(-6, 8));
}

TEST(VectorHelpers, Vec2NormalizeLeavesShortVectorsAlone) {
  S_vector2 v(3, -4);
  Vec2Normalize(v);
  EXPECT_NEAR(v.x, 0.6f, 1e-6f);
  EXPECT_NEAR(v.y, -0.8f, 1e-6f);
  S_vector2 tiny(1e-9f, -1e-9f);
  Vec2Normalize(tiny);
  EXPECT_EQ(tiny, S_vector2(1e-9f, -1e-9f));
  S_vector2 zero(0, 0);
  Vec2Normalize(zero);
  EXPECT_EQ(zero, S_vector2(0, 0));
}

TEST(VectorHelpers, SignedLineDistance2D) {
  struct Case {
    S_vector2 p, origin, dir;
    float want;
  } cases[] = {
      {{0, 3}, {0, 0}, {1, 0}, 3.0f},     // left of a line along +x
      {{5, -2}, {0, 0}, {1, 0}, -2.0f},   // right of it
      {{5, -2}, {0, 0}, {10, 0}, -2.0f},  // the direction's length divides out
      {{4, 4}, {1, 1}, {0, 2}, -3.0f},
      {{0, 3}, {0, 0}, {1e-9f, 0}, 3e-9f},  // too short to normalise: used as it is
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SignedLineDistance2D(c.p, c.origin, c.dir), c.want, 1e-6f);
}

TEST(VectorHelpers, RotateYTurnsAboutTheVerticalAxis) {
  struct Case {
    S_vector v;
    float angle;
    S_vector want;
  } cases[] = {
      {{1, 0, 0}, kMathPi / 2, {0, 0, 1}},
      {{0, 0, 1}, kMathPi / 2, {-1, 0, 0}},
      {{1, 7, 1}, kMathPi, {-1, 7, -1}},
      {{2, -1, 0}, -kMathPi / 2, {0, -1, -2}},
  };
  for (const Case& c : cases) {
    S_vector v = c.v;
    RotateY(v, c.angle);
    EXPECT_NEAR(v.x, c.want.x, 1e-5f);
    EXPECT_EQ(v.y, c.want.y);
    EXPECT_NEAR(v.z, c.want.z, 1e-5f);
    // The same turn as a quaternion about +y.
    S_vector q = S_quat::Make(S_vector(0, 1, 0), c.angle).Rotate(c.v);
    EXPECT_NEAR(v.x, q.x, 1e-5f);
    EXPECT_NEAR(v.z, q.z, 1e-5f);
  }
}

TEST(VectorHelpers, RotateYFlatDropsHeightAndNormalises) {
  S_vector v(0, 5, 0);  // vertical: nothing is left after flattening
  RotateYFlat(v, 1.0f);
  EXPECT_EQ(v, S_vector(0, 1, 0));
  S_vector w(3, 9, 0);
  RotateYFlat(w, kMathPi / 2);
  EXPECT_NEAR(w.x, 0.0f, 1e-6f);
  EXPECT_EQ(w.y, 0.0f);
  EXPECT_NEAR(w.z, 1.0f, 1e-6f);
}

TEST(VectorHelpers, RandomIntAndRandomFloatUseTheGameGenerator) {
  GameSrand(1);
  // No draw for n < 1: the sequence still starts at 41 afterwards.
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-5), 0);
  EXPECT_EQ(RandomInt(1), 0);  // draws 41
  EXPECT_EQ(RandomInt(100), 18467 % 100);
  EXPECT_EQ(RandomFloat(), 6334 * 3.0518509e-05f);
  EXPECT_EQ(RandomInt(40000), 26500);  // never more than 32767
  GameSrand(1);
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(GameRand(), 41);

  // Both ends of RandomFloat are reachable and exact: seed the generator so
  // that its next state has all 15 output bits set, then all clear.
  auto seed_before = [](uint32_t next_state) {
    uint32_t inv = 214013u;  // inverse of the multiplier modulo 2^32 (Newton)
    for (int i = 0; i < 5; ++i) inv *= 2u - 214013u * inv;
    return (next_state - 2531011u) * inv;
  };
  GameSrand(seed_before(0x7fff0000u));
  EXPECT_EQ(RandomFloat(), 1.0f);
  GameSrand(seed_before(0x80000000u));
  EXPECT_EQ(RandomFloat(), 0.0f);
  GameSrand(1);
}

}  // namespace
