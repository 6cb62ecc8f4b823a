// Math records of the 3D layer: S_vector, S_vector2, S_matrix, S_quat, S_plane.
//
// Conventions (every caller relies on them):
// - Single-precision float throughout, evaluated in the order written (the
//   build forbids contraction and fast-math). "tiny" is kMathTiny = 1e-8f and
//   applies to squared lengths and lengths as each operation says.
// - S_vector is (x, y, z) with y up. Basis: x right, y up, z forward; the axes
//   of a frame obey x = y.Cross(z), z = x.Cross(y).
// - S_matrix is 4 x 4 floats m[row][col] in the row-vector convention: a point
//   transforms as v x M (v * m), so A * B applies A first, then B. Rows 0, 1, 2
//   are the frame's x, y and z axes (z forward), row 3 its translation. Column 3
//   is (0, 0, 0, 1) for every transform built here.
// - S_quat is stored w, x, y, z (scalar first). S_quat::Make(axis, a) is
//   (cos a/2, axis sin a/2). RotationMatrix() is laid out so that q1 * q2 (the
//   Hamilton product) means "q1, then q2", like the matrices:
//   (q1 * q2).RotationMatrix() == q1.RotationMatrix() * q2.RotationMatrix().
//   A rotation by angle a about +y moves the x axis toward +z:
//   (1, 0, 0) turns to (cos a, 0, sin a), the same turn as RotateY.
//   Equivalently, with spin s, a body point r moves by -s.Cross(r) per unit of
//   time: the vehicle and rigid-body code keep that sign.
// - S_plane holds a normal n and d; a point p has the signed distance
//   n.Dot(p) + d (positive on the side the normal points to).
// - Length(): 0 when the squared length is below tiny, exactly 1 when it lies
//   within tiny of 1, else the square root.
// - Normalize(), the one 3D normalisation: a squared length within tiny of 1
//   is left as it is; at least tiny divides by the length; shorter vectors turn
//   into an axis: x = +-1 by its sign when x != 0 (y, z kept); else z = +-1 when
//   z != 0; else y = -1 when y < 0, +1 otherwise ((0, 0, 0) becomes (0, 1, 0)).
// - Direction builders (SetDir3, SetDir) normalise the direction by that rule,
//   take x = up x z and y = z x x; when the up vector is parallel to the
//   direction, world up (0, 1, 0) is used instead, and for a vertical direction
//   x becomes (1, 0, 0).
// - Value-returning operations are const and [[nodiscard]]; operations that
//   change the record in place say so (Normalize, ScaleBy, SubAssign, +=, -=,
//   *=, Identity, Invert, SetDir3, SetDir, SetRot3, SetZero).
// - These are plain records (standard layout, trivially copyable, a default
//   construction leaves them unset). Never write them to files by casting:
//   go through ByteReader/ByteWriter field by field.
#pragma once

#include <cmath>
#include <type_traits>

inline constexpr float kMathTiny = 1e-8f;
inline constexpr float kMathPi = 3.1415927f;
inline constexpr float kMathTwoPi = 6.2831855f;

struct S_matrix;
struct S_quat;

struct S_vector {
  float x, y, z;

  S_vector() = default;  // unset, like the engine's empty constructor
  constexpr S_vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  S_vector& Copy(const S_vector& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
  }
  void SetZero() { x = y = z = 0.0f; }

  [[nodiscard]] S_vector operator+(const S_vector& v) const {
    return S_vector(x + v.x, y + v.y, z + v.z);
  }
  [[nodiscard]] S_vector operator-(const S_vector& v) const {
    return S_vector(x - v.x, y - v.y, z - v.z);
  }
  [[nodiscard]] S_vector operator-() const { return S_vector(-x, -y, -z); }
  S_vector& operator+=(const S_vector& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  S_vector& operator-=(const S_vector& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  S_vector& SubAssign(const S_vector& v) { return *this -= v; }

  [[nodiscard]] S_vector operator*(float s) const { return S_vector(x * s, y * s, z * s); }
  [[nodiscard]] S_vector operator/(float s) const { return S_vector(x / s, y / s, z / s); }
  S_vector& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  [[nodiscard]] S_vector Scale(float s) const { return *this * s; }
  S_vector& ScaleBy(float s) { return *this *= s; }

  // Point transform by a matrix, translation included: v x M.
  [[nodiscard]] S_vector operator*(const S_matrix& m) const;
  S_vector& operator*=(const S_matrix& m);

  [[nodiscard]] float Dot(const S_vector& v) const { return x * v.x + y * v.y + z * v.z; }
  [[nodiscard]] S_vector Cross(const S_vector& v) const {
    return S_vector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }
  [[nodiscard]] float LengthSquared() const { return x * x + y * y + z * z; }
  [[nodiscard]] float Length() const {
    float s = x * x + y * y + z * z;
    if (s < kMathTiny) return 0.0f;
    if (std::fabs(s - 1.0f) < kMathTiny) return 1.0f;
    return std::sqrt(s);
  }
  void Normalize();

  // Unsigned angle to v in radians, 0..pi; 0 when either Length() is 0 (a
  // squared length below tiny), so a vector at rest has no angle.
  [[nodiscard]] float AngleTo(const S_vector& v) const;
  // Direction transform: v x the 3 x 3 part of m (no translation).
  [[nodiscard]] S_vector RotateByMatrix(const S_matrix& m) const;
  // As RotateByMatrix with the scale of m's three axis rows divided out, so a
  // scaled matrix turns the vector without changing its length.
  [[nodiscard]] S_vector RotateByNormMatrix(const S_matrix& m) const;

  bool operator==(const S_vector&) const = default;
};

[[nodiscard]] inline S_vector operator*(float s, const S_vector& v) { return v * s; }

// Two floats; built from a position it takes the position's x and z.
struct S_vector2 {
  float x, y;

  S_vector2() = default;
  constexpr S_vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr explicit S_vector2(const S_vector& pos) : x(pos.x), y(pos.z) {}

  bool operator==(const S_vector2&) const = default;
};

struct S_matrix {
  float m[4][4];

  [[nodiscard]] static S_matrix MakeIdentity() {
    S_matrix r;
    r.Identity();
    return r;
  }
  void Identity() {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
  }
  void Zero() {
    for (auto& row : m)
      for (float& v : row) v = 0.0f;
  }

  float& operator()(int row, int col) { return m[row][col]; }
  float operator()(int row, int col) const { return m[row][col]; }
  // Rows 0..2 are the x, y, z axes, row 3 the translation.
  [[nodiscard]] S_vector GetRow(int row) const { return S_vector(m[row][0], m[row][1], m[row][2]); }
  void SetRow(int row, const S_vector& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
  }
  [[nodiscard]] S_vector GetPos() const { return GetRow(3); }
  void SetPos(const S_vector& p) { SetRow(3, p); }

  // this x b: this transform first, then b.
  [[nodiscard]] S_matrix operator*(const S_matrix& b) const;
  S_matrix& operator*=(const S_matrix& b) { return *this = *this * b; }

  // General 4 x 4 inverse (scale, shear and projection too). A singular
  // matrix has no inverse: Invert returns false and leaves the matrix as it
  // is; Inverse returns an unchanged copy.
  bool Invert();
  [[nodiscard]] S_matrix Inverse() const;

  // Writes the 3 x 3 rotation part (rows 0..2, columns 0..2) only; the
  // translation and column 3 keep their values.
  void SetDir3(const S_vector& dir, const S_vector& up);  // z along dir, y toward up
  void SetDir(const S_vector& dir, float roll);           // world up, then roll about z
  void SetRot3(const S_quat& q);                          // rotation of a unit quaternion

  // Lengths of the three axis rows, and their mean (the uniform scale).
  [[nodiscard]] S_vector GetScale() const;
  [[nodiscard]] float GetUScale() const;

  bool operator==(const S_matrix&) const = default;
};

struct S_quat {
  float w, x, y, z;

  S_quat() = default;
  constexpr S_quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

  [[nodiscard]] static constexpr S_quat MakeIdentity() { return S_quat(1.0f, 0.0f, 0.0f, 0.0f); }
  // Turn by angle (radians) about axis; the axis is used as given, callers
  // normalise it (or the result) where they need a unit quaternion.
  [[nodiscard]] static S_quat Make(const S_vector& axis, float angle);
  // Rotation of a matrix's 3 x 3 part; scaled rows are normalised first.
  [[nodiscard]] static S_quat Make(const S_matrix& m);
  // Rotation whose z axis points along dir, with world up and a roll about dir
  // (the quaternion of S_matrix::SetDir).
  void SetDir(const S_vector& dir, float roll);

  // Spherical interpolation from a (t = 0) to b (t = 1). With shortest, b is
  // negated when that makes the arc shorter (same rotation, shorter way).
  [[nodiscard]] static S_quat Slerp(const S_quat& a, const S_quat& b, float t,
                                    bool shortest = true);

  // Unit length; a zero quaternion becomes the identity.
  void Normalize();
  [[nodiscard]] float Dot(const S_quat& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
  [[nodiscard]] S_quat Conjugate() const { return S_quat(w, -x, -y, -z); }
  // Multiplicative inverse (the conjugate for a unit quaternion); a zero
  // quaternion gives the identity.
  [[nodiscard]] S_quat Inverted() const;
  // Axis and angle query: the unit rotation axis and the angle in radians
  // (0..2 pi). No rotation gives axis (0, 1, 0) and angle 0.
  void Inverse(S_vector& axis, float& angle) const;

  // Full matrix of a unit quaternion, translation 0.
  [[nodiscard]] S_matrix RotationMatrix() const;
  // This rotation followed by the rotation part of m.
  [[nodiscard]] S_quat RotateByMatrix(const S_matrix& m) const;
  // v turned by this rotation (v x RotationMatrix()).
  [[nodiscard]] S_vector Rotate(const S_vector& v) const;

  // Hamilton product: (a * b).w = a.w b.w - a.v . b.v,
  // (a * b).v = a.w b.v + b.w a.v + a.v x b.v. Means "a, then b".
  [[nodiscard]] S_quat operator*(const S_quat& b) const {
    return S_quat(w * b.w - (x * b.x + y * b.y + z * b.z), w * b.x + b.w * x + (y * b.z - z * b.y),
                  w * b.y + b.w * y + (z * b.x - x * b.z), w * b.z + b.w * z + (x * b.y - y * b.x));
  }
  S_quat& operator*=(const S_quat& b) { return *this = *this * b; }
  [[nodiscard]] S_quat operator*(float s) const { return S_quat(w * s, x * s, y * s, z * s); }
  [[nodiscard]] S_quat operator+(const S_quat& q) const {
    return S_quat(w + q.w, x + q.x, y + q.y, z + q.z);
  }
  [[nodiscard]] S_quat operator-(const S_quat& q) const {
    return S_quat(w - q.w, x - q.x, y - q.y, z - q.z);
  }
  [[nodiscard]] S_quat operator-() const { return S_quat(-w, -x, -y, -z); }

  bool operator==(const S_quat&) const = default;
};

struct S_plane {
  S_vector normal;
  float d;

  S_plane() = default;
  constexpr S_plane(const S_vector& n, float d_) : normal(n), d(d_) {}
  // Plane through point with the given normal (used as given).
  [[nodiscard]] static S_plane FromPointNormal(const S_vector& point, const S_vector& n) {
    return S_plane(n, -n.Dot(point));
  }
  // Signed distance (in units of |normal|): normal . p + d.
  [[nodiscard]] float Distance(const S_vector& p) const { return normal.Dot(p) + d; }
  // Line where this plane meets other: a point on it (the one nearest the
  // origin) and its unit direction. False when the planes are parallel.
  bool IntersectionLine(const S_plane& other, S_vector& point, S_vector& dir) const;

  bool operator==(const S_plane&) const = default;
};

static_assert(sizeof(S_vector) == 12 && sizeof(S_vector2) == 8 && sizeof(S_matrix) == 64 &&
              sizeof(S_quat) == 16 && sizeof(S_plane) == 16);
static_assert(std::is_trivially_copyable_v<S_vector> && std::is_standard_layout_v<S_vector> &&
              std::is_trivially_default_constructible_v<S_vector>);
static_assert(std::is_trivially_copyable_v<S_vector2> && std::is_standard_layout_v<S_vector2>);
static_assert(std::is_trivially_copyable_v<S_matrix> && std::is_standard_layout_v<S_matrix> &&
              std::is_aggregate_v<S_matrix>);
static_assert(std::is_trivially_copyable_v<S_quat> && std::is_standard_layout_v<S_quat>);
static_assert(std::is_trivially_copyable_v<S_plane> && std::is_standard_layout_v<S_plane>);

// Inline so that a product is written straight into its destination (the
// frames' world matrices) without a copy.
inline S_matrix S_matrix::operator*(const S_matrix& b) const {
  S_matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
  return r;
}

inline S_vector S_vector::operator*(const S_matrix& mat) const {
  const auto& m = mat.m;
  return S_vector(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                  x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                  x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

inline S_vector& S_vector::operator*=(const S_matrix& m) { return *this = *this * m; }

inline S_vector S_vector::RotateByMatrix(const S_matrix& mat) const {
  const auto& m = mat.m;
  return S_vector(x * m[0][0] + y * m[1][0] + z * m[2][0], x * m[0][1] + y * m[1][1] + z * m[2][1],
                  x * m[0][2] + y * m[1][2] + z * m[2][2]);
}

inline S_vector S_quat::Rotate(const S_vector& v) const {
  return v.RotateByMatrix(RotationMatrix());
}
