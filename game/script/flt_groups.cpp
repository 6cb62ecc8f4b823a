/*
 * Copies groups of consecutive flt slots to and from the math types, without a range test of its
 * own in the load and store functions.
 */
#include "game/script/flt_groups.h"

// The sum is taken in 64 bits so that a large base cannot overflow. With 8 slots, base 5 and k 3
// fit exactly.
bool IsGroup(const C_program& p, int32_t base, int32_t k) {
  return base >= 0 && static_cast<int64_t>(base) + k <= static_cast<int64_t>(p.flt.size());
}

S_vector LoadVector(const C_program& p, int32_t b) {
  return S_vector(p.flt[b], p.flt[b + 1], p.flt[b + 2]);
}
void StoreVector(C_program& p, int32_t b, const S_vector& v) {
  p.flt[b] = v.x;
  p.flt[b + 1] = v.y;
  p.flt[b + 2] = v.z;
}

S_quat LoadQuat(const C_program& p, int32_t b) {
  return S_quat(p.flt[b], p.flt[b + 1], p.flt[b + 2], p.flt[b + 3]);
}
void StoreQuat(C_program& p, int32_t b, const S_quat& q) {
  p.flt[b] = q.w;
  p.flt[b + 1] = q.x;
  p.flt[b + 2] = q.y;
  p.flt[b + 3] = q.z;
}

S_matrix LoadMatrix(const C_program& p, int32_t b) {
  S_matrix m;
  // Row 2, column 1 is read from b + 9.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = p.flt[b + r * 4 + c];
  return m;
}
void StoreMatrix(C_program& p, int32_t b, const S_matrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p.flt[b + r * 4 + c] = m.m[r][c];
}
