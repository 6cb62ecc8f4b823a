#include "platform/math3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/random.h"

namespace {

std::string Str(const S_vector& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

void ExpectNear(const S_vector& a, const S_vector& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol) << Str(a) << " vs " << Str(b);
  EXPECT_NEAR(a.y, b.y, tol) << Str(a) << " vs " << Str(b);
  EXPECT_NEAR(a.z, b.z, tol) << Str(a) << " vs " << Str(b);
}

void ExpectNear(const S_matrix& a, const S_matrix& b, float tol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "[" << i << "][" << j << "]";
}

// q and -q are the same rotation.
void ExpectSameRotation(const S_quat& a, const S_quat& b, float tol = 1e-5f) {
  float d = std::fabs(a.Dot(b)) / std::sqrt(a.Dot(a) * b.Dot(b));
  EXPECT_NEAR(d, 1.0f, tol) << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs ("
                            << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

void ExpectOrthonormal(const S_matrix& m) {
  S_vector x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
  EXPECT_NEAR(x.LengthSquared(), 1.0f, 1e-5f);
  EXPECT_NEAR(y.LengthSquared(), 1.0f, 1e-5f);
  EXPECT_NEAR(z.LengthSquared(), 1.0f, 1e-5f);
  EXPECT_NEAR(x.Dot(y), 0.0f, 1e-5f);
  EXPECT_NEAR(y.Dot(z), 0.0f, 1e-5f);
  EXPECT_NEAR(z.Dot(x), 0.0f, 1e-5f);
  ExpectNear(y.Cross(z), x);  // x = y x z: same handedness as the world axes
}

// A transform made the way frames make theirs: scale, rotation, translation.
S_matrix Transform(const S_vector& scale, const S_quat& rot, const S_vector& pos) {
  S_matrix m = rot.RotationMatrix();
  m.SetRow(0, m.GetRow(0) * scale.x);
  m.SetRow(1, m.GetRow(1) * scale.y);
  m.SetRow(2, m.GetRow(2) * scale.z);
  m.SetPos(pos);
  return m;
}

S_quat Unit(S_quat q) {
  q.Normalize();
  return q;
}

TEST(Vector, LengthThresholds) {
  struct Case {
    S_vector v;
    float want;
  } cases[] = {
      {{0.00001f, 0, 0}, 0.0f},                              // squared length below tiny
      {{0, 0, 0}, 0.0f},          {{1, 0, 0.00001f}, 1.0f},  // within tiny of 1: exactly 1
      {{0, -1, 0}, 1.0f},         {{3, 4, 0}, 5.0f},
      {{0.0002f, 0, 0}, 0.0002f},  // squared 4e-8: above tiny, a real length
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.Length(), c.want) << Str(c.v);
}

TEST(Vector, NormalizeRuleAndAxisFallback) {
  struct Case {
    S_vector v, want;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}},
      {{0.00001f, 0, 0}, {1, 0, 0}},
      {{0, 0, -0.00001f}, {0, 0, -1}},
      {{0, -0.00001f, 0}, {0, -1, 0}},
      {{0, 0.00001f, 0}, {0, 1, 0}},
      // x wins and the other components are kept as they are.
      {{-0.00001f, 0.00002f, 0.00003f}, {-1, 0.00002f, 0.00003f}},
      {{0, 0.00002f, 0.00003f}, {0, 0.00002f, 1}},
      // Squared length within tiny of 1: left exactly as it was.
      {{1, 0, 0.00001f}, {1, 0, 0.00001f}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -0.0002f, 0}, {0, -1, 0}},  // squared 4e-8 is long enough to divide
  };
  for (const Case& c : cases) {
    S_vector v = c.v;
    v.Normalize();
    EXPECT_EQ(v, c.want) << Str(c.v) << " gave " << Str(v);
  }
}

TEST(Vector, AngleToIsUnsignedAndNeverNaN) {
  struct Case {
    S_vector a, b;
    float want;
  } cases[] = {
      {{1, 0, 0}, {0, 0, 5}, kMathPi / 2},
      {{1, 0, 0}, {0, 0, -5}, kMathPi / 2},
      {{2, 2, 0}, {-3, -3, 0}, kMathPi},  // cosine may round past -1
      {{1, 1, 1}, {7, 7, 7}, 0.0f},       // cosine may round past +1
      {{1, 0, 0}, {1, 1, 0}, kMathPi / 4},
      {{0, 0, 0}, {1, 0, 0}, 0.0f},  // a car at rest has no heading
      {{1, 0, 0}, {0, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    float a = c.a.AngleTo(c.b);
    EXPECT_FALSE(std::isnan(a)) << Str(c.a) << " to " << Str(c.b);
    EXPECT_NEAR(a, c.want, 1e-3f) << Str(c.a) << " to " << Str(c.b);
  }
}

TEST(Vector, CrossFollowsTheAxisOrder) {
  ExpectNear(S_vector(0, 1, 0).Cross(S_vector(0, 0, 1)),
             S_vector(1, 0, 0));  // up x forward = right
  ExpectNear(S_vector(0, 0, 1).Cross(S_vector(1, 0, 0)), S_vector(0, 1, 0));
  ExpectNear(S_vector(1, 0, 0).Cross(S_vector(0, 1, 0)), S_vector(0, 0, 1));
}

TEST(Vector, MatrixTransforms) {
  S_matrix m = Transform({2, 2, 2}, Unit(S_quat::Make({0, 1, 0}, kMathPi / 2)), {10, 20, 30});
  // The quarter turn about y takes x to z and z to -x; then scale 2, then move.
  ExpectNear(S_vector(1, 0, 0) * m, S_vector(10, 20, 32));
  S_vector p(0, 0, 1);
  p *= m;
  ExpectNear(p, S_vector(8, 20, 30));
  // Directions ignore the translation; the normalised form ignores the scale.
  ExpectNear(S_vector(0, 0, 1).RotateByMatrix(m), S_vector(-2, 0, 0));
  ExpectNear(S_vector(0, 0, 1).RotateByNormMatrix(m), S_vector(-1, 0, 0));
  S_matrix uneven = Transform({1, 4, 0.5f}, Unit(S_quat::Make({1, 2, 3}, 0.7f)), {1, 1, 1});
  S_vector d(0.3f, -0.4f, 0.5f);
  EXPECT_NEAR(d.RotateByNormMatrix(uneven).Length(), d.Length(), 1e-5f);
}

TEST(Matrix, ProductAppliesLeftFirst) {
  S_matrix move = S_matrix::MakeIdentity();
  move.SetPos({5, 0, 0});
  S_matrix turn = Unit(S_quat::Make({0, 1, 0}, kMathPi / 2)).RotationMatrix();
  // Move, then turn: (5, 0, 0) turns to (0, 0, 5).
  ExpectNear(S_vector(0, 0, 0) * (move * turn), S_vector(0, 0, 5));
  S_matrix a = move;
  a *= turn;
  EXPECT_EQ(a, move * turn);
  ExpectNear(S_vector(1, 2, 3) * (move * turn), (S_vector(1, 2, 3) * move) * turn);
}

TEST(Matrix, InverseTimesMatrixIsIdentity) {
  S_matrix projection{};  // a non-affine matrix: column 3 is used
  projection.m[0][0] = 1.5f;
  projection.m[1][1] = 2.0f;
  projection.m[2][2] = 1.001f;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -0.05f;
  const S_matrix cases[] = {
      S_matrix::MakeIdentity(),
      Transform({1, 1, 1}, Unit(S_quat::Make({0, 1, 0}, 0.3f)), {4, -2, 7}),
      Transform({3, 3, 3}, Unit(S_quat::Make({1, 1, 0}, 2.0f)), {-100, 5, 250}),
      Transform({0.1f, 5, 0.5f}, Unit(S_quat::Make({-1, 2, 0.5f}, -1.2f)), {100, -40, 3}),
      projection,
  };
  const S_matrix id = S_matrix::MakeIdentity();
  for (const S_matrix& m : cases) {
    S_matrix inv = m;
    ASSERT_TRUE(inv.Invert());
    EXPECT_EQ(inv, m.Inverse());
    ExpectNear(m * inv, id, 1e-3f);
    ExpectNear(inv * m, id, 1e-3f);
  }
  // A point taken into local space and back.
  S_matrix w = Transform({2, 0.5f, 1}, Unit(S_quat::Make({0, 0, 1}, 0.9f)), {3, 4, 5});
  ExpectNear((S_vector(7, -1, 2) * w.Inverse()) * w, S_vector(7, -1, 2), 1e-4f);
}

TEST(Matrix, SingularInverseLeavesTheMatrixAlone) {
  S_matrix zero{};
  S_matrix flat = Transform({1, 0, 1}, S_quat::MakeIdentity(), {1, 2, 3});  // no height
  for (const S_matrix& m : {zero, flat}) {
    S_matrix copy = m;
    EXPECT_FALSE(copy.Invert());
    EXPECT_EQ(std::memcmp(&copy, &m, sizeof m), 0);
    S_matrix inv = m.Inverse();
    EXPECT_EQ(std::memcmp(&inv, &m, sizeof m), 0);
  }
}

TEST(Matrix, ScaleOfTheAxisRows) {
  S_matrix m = Transform({2, 3, 4}, Unit(S_quat::Make({1, 1, 1}, 1.0f)), {9, 9, 9});
  ExpectNear(m.GetScale(), S_vector(2, 3, 4), 1e-5f);
  EXPECT_NEAR(m.GetUScale(), 3.0f, 1e-5f);
  EXPECT_NEAR(Transform({0.5f, 0.5f, 0.5f}, S_quat::MakeIdentity(), {}).GetUScale(), 0.5f, 1e-6f);
}

TEST(Matrix, SetDir3BuildsAnOrthonormalBasis) {
  struct Case {
    S_vector dir, up;
  } cases[] = {
      {{0, 0, 5}, {0, 1, 0}},
      {{1, -0.1f, -1}, {0, 1, 0}},
      {{0.3f, 0.2f, 0.9f}, {0.1f, 1, -0.2f}},  // up not perpendicular to dir
      {{0, 3, 0}, {0, 1, 0}},                  // up parallel to dir
      {{1, 0, 0}, {-2, 0, 0}},
      {{0, -1, 0}, {0, 0, 0}},  // no up at all
      {{0, 0, 0}, {0, 1, 0}},   // no direction: the axis rule gives (0, 1, 0)
  };
  for (const Case& c : cases) {
    S_matrix m = S_matrix::MakeIdentity();
    m.SetPos({1, 2, 3});
    m.SetDir3(c.dir, c.up);
    SCOPED_TRACE(Str(c.dir) + " up " + Str(c.up));
    ExpectOrthonormal(m);
    S_vector z = c.dir;
    z.Normalize();
    ExpectNear(m.GetRow(2), z);
    S_vector up_side = c.up - m.GetRow(2) * c.up.Dot(m.GetRow(2));
    if (up_side.LengthSquared() > 1e-4f) {
      EXPECT_GT(m.GetRow(1).Dot(up_side), 0.0f);  // y leans toward up
    }
    ExpectNear(m.GetPos(), S_vector(1, 2, 3));  // only the 3 x 3 part is written
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
  S_matrix m;
  m.Identity();
  m.SetDir3({0, 0, 1}, {0, 1, 0});
  EXPECT_EQ(m, S_matrix::MakeIdentity());
}

TEST(Matrix, SetDirRollsAboutTheDirection) {
  S_matrix m = S_matrix::MakeIdentity();
  m.SetDir({0, 0, 1}, kMathPi / 2);
  ExpectNear(m.GetRow(2), S_vector(0, 0, 1));
  // Same sense as a quaternion turn about +z.
  ExpectNear(m.GetRow(0),
             S_vector(1, 0, 0) * Unit(S_quat::Make({0, 0, 1}, kMathPi / 2)).RotationMatrix());
  S_quat q;
  q.SetDir({-1, -0.1f, -1}, 0.4f);
  S_matrix r = q.RotationMatrix();
  ExpectOrthonormal(r);
  S_vector z(-1, -0.1f, -1);
  z.Normalize();
  ExpectNear(r.GetRow(2), z);
  S_matrix direct = S_matrix::MakeIdentity();
  direct.SetDir({-1, -0.1f, -1}, 0.4f);
  ExpectNear(r, direct, 1e-5f);
}

TEST(Quat, RotationSenseAndProductOrder) {
  // A turn about +y takes x toward +z, and a spin s moves a point r by -s x r.
  S_quat q = S_quat::Make({0, 1, 0}, 0.5f);
  ExpectNear(q.Rotate({1, 0, 0}), S_vector(std::cos(0.5f), 0, std::sin(0.5f)));
  S_vector spin(0.3f, -0.2f, 0.5f), r(1, 2, -1);
  float h = 1e-3f;
  S_vector axis = spin;
  axis.Normalize();
  S_vector moved = S_quat::Make(axis, spin.Length() * h).Rotate(r);
  ExpectNear((moved - r) / h, -spin.Cross(r), 2e-3f);
  // The product means "left, then right", like the matrices.
  S_quat a = Unit(S_quat::Make({1, 0, 0}, 0.8f)), b = Unit(S_quat::Make({0, 1, 1}, -1.3f));
  ExpectNear((a * b).RotationMatrix(), a.RotationMatrix() * b.RotationMatrix(), 1e-5f);
  ExpectNear(a.Rotate(S_vector(0, 0, 1)) * b.RotationMatrix(), (a * b).Rotate(S_vector(0, 0, 1)));
  // Hamilton product written out.
  S_quat p = S_quat(1, 2, 3, 4) * S_quat(5, 6, 7, 8);
  EXPECT_EQ(p, S_quat(-60, 12, 30, 24));
}

TEST(Quat, MatrixRoundTrip) {
  struct Case {
    S_vector axis;
    float angle;
  } cases[] = {
      {{0, 1, 0}, 0.0f},
      {{0, 1, 0}, 0.7f},
      {{1, 0, 0}, 3.1f},  // near a half turn: trace is
                          // negative
      {{0, 1, 0}, -3.1f},
      {{0, 0, 1}, kMathPi},
      {{1, -2, 0.5f}, 2.5f},
      {{-3, 1, 2}, -1.9f},
  };
  for (const Case& c : cases) {
    S_vector axis = c.axis;
    axis.Normalize();
    S_quat q = S_quat::Make(axis, c.angle);
    SCOPED_TRACE(Str(c.axis) + " by " + std::to_string(c.angle));
    ExpectSameRotation(S_quat::Make(q.RotationMatrix()), q);
    // Scale in the matrix does not leak into the rotation.
    ExpectSameRotation(S_quat::Make(Transform({3, 0.2f, 7}, q, {5, 5, 5})), q);
    S_matrix m = S_matrix::MakeIdentity();
    m.SetRot3(q);
    ExpectNear(m, q.RotationMatrix(), 0.0f);
  }
}

TEST(Quat, AxisAngleQuery) {
  S_vector axis(2, -1, 2);
  axis.Normalize();
  S_vector got_axis;
  float got_angle;
  S_quat::Make(axis, 1.25f).Inverse(got_axis, got_angle);
  ExpectNear(got_axis, axis);
  EXPECT_NEAR(got_angle, 1.25f, 1e-5f);
  S_quat::MakeIdentity().Inverse(got_axis, got_angle);
  EXPECT_EQ(got_angle, 0.0f);
  EXPECT_EQ(got_axis.Length(), 1.0f);
}

TEST(Quat, InverseNormalizeAndRotateByMatrix) {
  S_quat a = Unit(S_quat::Make({1, 2, 3}, 0.9f));
  ExpectSameRotation(a * a.Inverted(), S_quat::MakeIdentity());
  ExpectSameRotation((a * 2.0f).Inverted() * 2.0f, a.Conjugate());

  S_quat zero(0, 0, 0, 0);
  zero.Normalize();
  EXPECT_EQ(zero, S_quat::MakeIdentity());
  S_quat big(2, 0, 0, 2);
  big.Normalize();
  EXPECT_NEAR(big.Dot(big), 1.0f, 1e-6f);

  // A rotation turned by a (scaled, moved) matrix: this rotation, then the matrix's.
  S_quat b = Unit(S_quat::Make({0, 1, 0}, -0.6f));
  S_matrix m = Transform({2, 2, 2}, b, {1, 2, 3});
  ExpectSameRotation(a.RotateByMatrix(m), a * b);
}

TEST(Quat, SlerpEndpointsAndArcs) {
  S_quat a = Unit(S_quat::Make({0, 1, 0}, 0.2f));
  S_quat b = Unit(S_quat::Make({0, 1, 0}, 1.8f));
  for (bool shortest : {true, false}) {
    ExpectSameRotation(S_quat::Slerp(a, b, 0.0f, shortest), a);
    ExpectSameRotation(S_quat::Slerp(a, b, 1.0f, shortest), b);
    ExpectSameRotation(S_quat::Slerp(a, b, 0.5f, shortest), Unit(S_quat::Make({0, 1, 0}, 1.0f)));
  }
  // -b is the same rotation stored the other way: the shortest arc ignores
  // that, the plain one goes the long way round.
  S_quat mid_short = S_quat::Slerp(a, -b, 0.5f, true);
  ExpectSameRotation(mid_short, Unit(S_quat::Make({0, 1, 0}, 1.0f)));
  EXPECT_NEAR(mid_short.Dot(mid_short), 1.0f, 1e-5f);
  S_quat mid_long = S_quat::Slerp(a, -b, 0.5f, false);
  ExpectSameRotation(mid_long, Unit(S_quat::Make({0, 1, 0}, 1.0f + kMathPi)));
  // Nearly equal and exactly opposite ends stay finite and unit.
  S_quat c = Unit(S_quat::Make({0, 1, 0}, 0.2001f));
  S_quat near = S_quat::Slerp(a, c, 0.5f);
  EXPECT_NEAR(near.Dot(near), 1.0f, 1e-5f);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    S_quat o = S_quat::Slerp(a, -a, t, false);
    EXPECT_NEAR(o.Dot(o), 1.0f, 1e-5f) << t;
  }
  ExpectSameRotation(S_quat::Slerp(a, -a, 1.0f, false), a);
}

TEST(Plane, DistanceAndIntersection) {
  S_plane floor = S_plane::FromPointNormal({0, 2, 0}, {0, 1, 0});
  EXPECT_EQ(floor.Distance({5, 3, -7}), 1.0f);
  EXPECT_EQ(floor.Distance({0, 0, 0}), -2.0f);

  S_vector n(1, 1, 0);
  n.Normalize();
  S_plane slope = S_plane::FromPointNormal({4, 0, 1}, n);
  S_vector p, d;
  ASSERT_TRUE(floor.IntersectionLine(slope, p, d));
  EXPECT_NEAR(floor.Distance(p), 0.0f, 1e-5f);
  EXPECT_NEAR(slope.Distance(p), 0.0f, 1e-5f);
  EXPECT_NEAR(floor.Distance(p + d * 10.0f), 0.0f, 1e-4f);
  EXPECT_NEAR(slope.Distance(p + d * 10.0f), 0.0f, 1e-4f);
  EXPECT_EQ(d.Length(), 1.0f);

  S_plane ceiling = S_plane::FromPointNormal({0, 9, 0}, {0, -1, 0});
  EXPECT_FALSE(floor.IntersectionLine(ceiling, p, d));
}

TEST(GameRand, ClassicSequence) {
  GameSrand(1);
  const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int want : first) EXPECT_EQ(GameRand(), want);
  GameSrand(1);
  EXPECT_EQ(GameRand(), 41);
  // The seed wraps at 32 bits and only 15 bits come out.
  GameSrand(0xFFFFFFFFu);
  int v = GameRand();
  EXPECT_EQ(v, static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7fff));
  EXPECT_LE(v, kGameRandMax);
  GameSrand(1);
}

}  // namespace
