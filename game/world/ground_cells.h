// Square cells over the ground (x and z) for the mission's indexes of actors:
// the cell of a coordinate and one key for a cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The column (or row) of a coordinate for cells of that side; 0 for a
// coordinate that is no number (the caller then goes by its own test).
inline int32_t GroundCellOf(float v, float cell) {
  const float c = std::floor(v / cell);
  if (!(c == c)) return 0;
  return static_cast<int32_t>(std::clamp(c, -1.0e9f, 1.0e9f));
}

inline uint64_t GroundCellKey(int32_t column, int32_t row) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(row);
}
