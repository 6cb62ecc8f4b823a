// Index arithmetic shared by the collision world's cell walks.
#pragma once

#include <cstdint>

// Truncation toward zero that stays defined for any float: a far or
// non-numeric coordinate lands far outside every index range.
inline int32_t CollTruncIndex(float v) {
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return static_cast<int32_t>(v);
}
