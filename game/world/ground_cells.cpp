/*
 * Files slot numbers under grid cells, one list per column and row, and hands a cell's list back
 * on lookup. Unfile needs the same inclusive rectangle that File got, or the slot stays behind in
 * some cells.
 */
#include "game/world/ground_cells.h"

#include <algorithm>
#include <cmath>

namespace {

// More cells than this are not kept between two builds.
constexpr size_t kGroundCellsKept = 4096;

}  // namespace

int32_t C_ground_cells::Cell(float v) const {
  const float c = std::floor(v / side_);
  // Only NaN differs from itself; it gets cell 0, because converting it to an integer is
  // undefined.
  if (!(c == c)) return 0;
  return static_cast<int32_t>(std::clamp(c, -1.0e9f, 1.0e9f));
}

void C_ground_cells::File(uint32_t slot, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t column = c0; column <= c1; ++column) cells_[Key(column, row)].push_back(slot);
}

void C_ground_cells::Unfile(uint32_t slot, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t column = c0; column <= c1; ++column) {
      auto cell = cells_.find(Key(column, row));
      if (cell == cells_.end()) continue;
      std::vector<uint32_t>& list = cell->second;
      auto it = std::find(list.begin(), list.end(), slot);
      // The last slot fills the gap, so removal can change the list's order.
      if (it != list.end()) {
        *it = list.back();
        list.pop_back();
      }
    }
}

const std::vector<uint32_t>* C_ground_cells::Find(int32_t column, int32_t row) const {
  auto cell = cells_.find(Key(column, row));
  return cell == cells_.end() ? nullptr : &cell->second;
}

void C_ground_cells::Empty() {
  for (auto& cell : cells_) cell.second.clear();
  if (cells_.size() > kGroundCellsKept) cells_.clear();
}
