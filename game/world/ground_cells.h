// The cells of a grid over the ground (x and z) that the per-frame indexes
// file their entries in, by slot number: a slot filed over a rectangle of
// cells is in the list of each. Coordinates that are not numbers fall in
// cell 0; the owner's own test refuses them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class C_ground_cells {
public:
  // A question over more cells than this asks every slot instead.
  static constexpr int64_t kMaxAsked = 4096;

  explicit C_ground_cells(float side) : side_(side) {}

  // Whether the rectangle holds more cells than a question reads.
  static bool TooMany(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    return (int64_t{c1} - c0 + 1) * (int64_t{r1} - r0 + 1) > kMaxAsked;
  }

  // The column (of x) or row (of z) of a coordinate.
  int32_t Cell(float v) const;
  void File(uint32_t slot, int32_t c0, int32_t r0, int32_t c1, int32_t r1);
  void Unfile(uint32_t slot, int32_t c0, int32_t r0, int32_t c1, int32_t r1);
  // The slots of a cell; null for a cell that holds none.
  const std::vector<uint32_t>* Find(int32_t column, int32_t row) const;
  // take(slot) for every slot of the cells of the rectangle, row by row (a
  // slot filed in several of them comes once for each).
  template <class Take>
  void ForEachIn(int32_t c0, int32_t r0, int32_t c1, int32_t r1, Take take) const {
    for (int32_t row = r0; row <= r1; ++row)
      for (int32_t column = c0; column <= c1; ++column)
        if (const std::vector<uint32_t>* cell = Find(column, row))
          for (uint32_t slot : *cell) take(slot);
  }
  // Every cell emptied; a city's worth of cells stays, a grid left behind by
  // another place goes.
  void Empty();
  void Clear() { cells_.clear(); }

private:
  static uint64_t Key(int32_t column, int32_t row) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) |
           static_cast<uint32_t>(row);
  }

  float side_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
};
