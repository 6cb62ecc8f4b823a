// A vector in a binary file: x, y and z as little-endian floats, in that order.
#pragma once

#include "platform/bytes.h"
#include "platform/math3d.h"

inline S_vector ReadVector(ByteReader& in) {
  const float x = in.F32();
  const float y = in.F32();
  const float z = in.F32();
  return S_vector(x, y, z);
}

inline void WriteVector(ByteWriter& out, const S_vector& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}
