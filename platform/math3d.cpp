#include "platform/math3d.h"

#include <algorithm>

void S_vector::Normalize() {
  float s = x * x + y * y + z * z;
  if (std::fabs(s - 1.0f) < kMathTiny) return;
  if (s >= kMathTiny) {
    float l = std::sqrt(s);
    x /= l;
    y /= l;
    z /= l;
    return;
  }
  // Too short to have a direction: snap to an axis, x first, then z, then y.
  if (x != 0.0f) {
    x = x < 0.0f ? -1.0f : 1.0f;
  } else if (z != 0.0f) {
    z = z < 0.0f ? -1.0f : 1.0f;
  } else {
    y = y < 0.0f ? -1.0f : 1.0f;
  }
}

float S_vector::AngleTo(const S_vector& v) const {
  float l = Length() * v.Length();
  if (!(l > 0.0f)) return 0.0f;
  float c = Dot(v) / l;
  // Rounding may push the cosine just past +-1.
  c = std::clamp(c, -1.0f, 1.0f);
  return std::acos(c);
}

S_vector S_vector::RotateByNormMatrix(const S_matrix& mat) const {
  S_vector r(0.0f, 0.0f, 0.0f);
  const float c[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    S_vector row = mat.GetRow(i);
    float l = row.Length();
    if (l > 0.0f) r += row * (c[i] / l);
  }
  return r;
}

bool S_matrix::Invert() {
  const auto& a = m;
  // 2 x 2 minors of the upper and lower row pairs (Laplace expansion).
  float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (!(std::fabs(det) > 0.0f)) return false;
  float inv = 1.0f / det;
  if (!std::isfinite(inv)) return false;

  S_matrix b;
  b.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
  b.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
  b.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
  b.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
  b.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
  b.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
  b.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
  b.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
  b.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
  b.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
  b.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
  b.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
  b.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
  b.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
  b.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
  b.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
  for (const auto& row : b.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  *this = b;
  return true;
}

S_matrix S_matrix::Inverse() const {
  S_matrix r = *this;
  r.Invert();
  return r;
}

void S_matrix::SetDir3(const S_vector& dir, const S_vector& up) {
  S_vector z = dir;
  z.Normalize();
  S_vector x = up.Cross(z);
  if (x.LengthSquared() < kMathTiny) {
    // up is parallel to dir (or zero): fall back on world up, and for a
    // vertical direction keep x on the world x axis.
    x = S_vector(0.0f, 1.0f, 0.0f).Cross(z);
    if (x.LengthSquared() < kMathTiny) x = S_vector(1.0f, 0.0f, 0.0f);
  }
  x.Normalize();
  S_vector y = z.Cross(x);
  y.Normalize();
  SetRow(0, x);
  SetRow(1, y);
  SetRow(2, z);
}

void S_matrix::SetDir(const S_vector& dir, float roll) {
  SetDir3(dir, S_vector(0.0f, 1.0f, 0.0f));
  if (roll == 0.0f) return;
  // The roll turns the x and y axes about z, as S_quat::Make about (0, 0, 1).
  float c = std::cos(roll), s = std::sin(roll);
  S_vector x = GetRow(0), y = GetRow(1);
  SetRow(0, x * c - y * s);
  SetRow(1, x * s + y * c);
}

void S_matrix::SetRot3(const S_quat& q) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  m[0][0] = 1.0f - 2.0f * (yy + zz);
  m[0][1] = 2.0f * (xy - wz);
  m[0][2] = 2.0f * (xz + wy);
  m[1][0] = 2.0f * (xy + wz);
  m[1][1] = 1.0f - 2.0f * (xx + zz);
  m[1][2] = 2.0f * (yz - wx);
  m[2][0] = 2.0f * (xz - wy);
  m[2][1] = 2.0f * (yz + wx);
  m[2][2] = 1.0f - 2.0f * (xx + yy);
}

S_vector S_matrix::GetScale() const {
  return S_vector(GetRow(0).Length(), GetRow(1).Length(), GetRow(2).Length());
}

float S_matrix::GetUScale() const {
  S_vector s = GetScale();
  return (s.x + s.y + s.z) / 3.0f;
}

S_quat S_quat::Make(const S_vector& axis, float angle) {
  float h = angle * 0.5f;
  float s = std::sin(h);
  return S_quat(std::cos(h), axis.x * s, axis.y * s, axis.z * s);
}

S_quat S_quat::Make(const S_matrix& mat) {
  S_vector r0 = mat.GetRow(0), r1 = mat.GetRow(1), r2 = mat.GetRow(2);
  r0.Normalize();
  r1.Normalize();
  r2.Normalize();
  const float a[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
  // Inverse of SetRot3; the largest of w, x, y, z is taken from the diagonal
  // to keep the division well conditioned.
  float trace = a[0][0] + a[1][1] + a[2][2];
  S_quat q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    q.w = 0.25f * s;
    q.x = (a[2][1] - a[1][2]) / s;
    q.y = (a[0][2] - a[2][0]) / s;
    q.z = (a[1][0] - a[0][1]) / s;
  } else if (a[0][0] > a[1][1] && a[0][0] > a[2][2]) {
    float s = std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]) * 2.0f;  // 4x
    q.w = (a[2][1] - a[1][2]) / s;
    q.x = 0.25f * s;
    q.y = (a[0][1] + a[1][0]) / s;
    q.z = (a[0][2] + a[2][0]) / s;
  } else if (a[1][1] > a[2][2]) {
    float s = std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]) * 2.0f;  // 4y
    q.w = (a[0][2] - a[2][0]) / s;
    q.x = (a[0][1] + a[1][0]) / s;
    q.y = 0.25f * s;
    q.z = (a[1][2] + a[2][1]) / s;
  } else {
    float s = std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]) * 2.0f;  // 4z
    q.w = (a[1][0] - a[0][1]) / s;
    q.x = (a[0][2] + a[2][0]) / s;
    q.y = (a[1][2] + a[2][1]) / s;
    q.z = 0.25f * s;
  }
  return q;
}

void S_quat::SetDir(const S_vector& dir, float roll) {
  S_matrix m;
  m.Identity();
  m.SetDir(dir, roll);
  *this = Make(m);
}

S_quat S_quat::Slerp(const S_quat& a, const S_quat& b, float t, bool shortest) {
  S_quat to = b;
  float c = a.Dot(b);
  if (shortest && c < 0.0f) {
    c = -c;
    to = -b;
  }
  constexpr float kEps = 1e-5f;
  if (1.0f + c <= kEps) {
    // b is -a and the long way round was asked for: every great half circle
    // through a and -a is as good; take the one through a perpendicular
    // quaternion so the path stays on unit length.
    S_quat p(a.z, -a.y, a.x, -a.w);
    float s0 = std::cos(kMathPi * t), s1 = std::sin(kMathPi * t);
    return a * s0 + p * s1;
  }
  float s0, s1;
  if (1.0f - c > kEps) {
    float omega = std::acos(std::min(c, 1.0f));
    float sin_omega = std::sin(omega);
    s0 = std::sin((1.0f - t) * omega) / sin_omega;
    s1 = std::sin(t * omega) / sin_omega;
  } else {
    // Nearly equal: the arc is a straight line.
    s0 = 1.0f - t;
    s1 = t;
  }
  return a * s0 + to * s1;
}

void S_quat::Normalize() {
  float n = w * w + x * x + y * y + z * z;
  float l = std::sqrt(n);
  if (!(l > 0.0f) || !std::isfinite(1.0f / l)) {
    *this = MakeIdentity();
    return;
  }
  w /= l;
  x /= l;
  y /= l;
  z /= l;
}

S_quat S_quat::Inverted() const {
  float n = w * w + x * x + y * y + z * z;
  if (!(n > 0.0f) || !std::isfinite(1.0f / n)) return MakeIdentity();
  return S_quat(w / n, -x / n, -y / n, -z / n);
}

void S_quat::Inverse(S_vector& axis, float& angle) const {
  float s = std::sqrt(x * x + y * y + z * z);
  if (!(s > 0.0f)) {
    axis = S_vector(0.0f, 1.0f, 0.0f);
    angle = 0.0f;
    return;
  }
  axis = S_vector(x / s, y / s, z / s);
  angle = 2.0f * std::atan2(s, w);
}

S_matrix S_quat::RotationMatrix() const {
  S_matrix m;
  m.Identity();
  m.SetRot3(*this);
  return m;
}

S_quat S_quat::RotateByMatrix(const S_matrix& m) const { return *this * Make(m); }

bool S_plane::IntersectionLine(const S_plane& other, S_vector& point, S_vector& dir) const {
  S_vector u = normal.Cross(other.normal);
  float u2 = u.LengthSquared();
  if (u2 < kMathTiny) return false;
  // The point lies in the span of both normals: n1 . p = -d1, n2 . p = -d2.
  S_vector p = (other.normal.Cross(u) * -d + u.Cross(normal) * -other.d) / u2;
  point = p;
  u.Normalize();
  dir = u;
  return true;
}
