// Index arithmetic shared by the collision world's cell walks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/navigation/collision_world.h"

// Truncation toward zero that stays defined for any float: a far or
// non-numeric coordinate lands far outside every index range.
inline int32_t CollTruncIndex(float v) {
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return static_cast<int32_t>(v);
}

// ---- the moving-object grid ----
// A volume is filed by its centre: the first and last columns and rows also
// hold the centres beyond the grid.
inline int32_t GridColumnOf(const S_coll_grid& g, float x) {
  return std::clamp(CollTruncIndex((x - g.origin_x) / g.cell_width), 0,
                    static_cast<int32_t>(g.columns) - 1);
}
inline int32_t GridRowOf(const S_coll_grid& g, float z) {
  return std::clamp(CollTruncIndex((z - g.origin_z) / g.cell_depth), 0,
                    static_cast<int32_t>(g.rows) - 1);
}

// A radius filed in the cell; one that is no number reaches everywhere.
inline void GrowReach(S_coll_grid& g, size_t cell, float radius) {
  if (std::isnan(radius)) radius = std::numeric_limits<float>::infinity();
  if (radius > g.reach[cell]) g.reach[cell] = radius;
  if (radius > g.max_reach) g.max_reach = radius;
}

// Whether a volume's bounds reach the rectangle (min x, min z, max x, max z):
// tested first, it turns most volumes of the cells away at less cost.
inline bool VolumeMeetsRect(const S_coll_volume* v, const float rect[4]) {
  const S_vector& c = v->centre;
  return !(c.x + v->radius < rect[0] || c.x - v->radius > rect[2] || c.z + v->radius < rect[1] ||
           c.z - v->radius > rect[3]);
}

// A little beyond the radii: the cell of a centre is worked out in float.
inline constexpr float kGridReachSlack = 0.25f;

// Narrows a window of cells [c0, c1) x [r0, r1) around the rectangle (min x,
// min z, max x, max z) to the cells that can hold a volume whose centre and
// radius reach into it; false when none is left.
inline bool NarrowToReach(const S_coll_grid& g, const float rect[4], int32_t& c0, int32_t& c1,
                          int32_t& r0, int32_t& r1) {
  const float r = g.max_reach + kGridReachSlack;
  c0 = std::max(c0, GridColumnOf(g, rect[0] - r));
  c1 = std::min(c1, GridColumnOf(g, rect[2] + r) + 1);
  r0 = std::max(r0, GridRowOf(g, rect[1] - r));
  r1 = std::min(r1, GridRowOf(g, rect[3] + r) + 1);
  return c0 < c1 && r0 < r1;
}

// Whether a volume filed in the cell can reach the rectangle: the cell's
// span widened by the largest radius filed there.
inline bool CellReaches(const S_coll_grid& g, int32_t column, int32_t row, const float rect[4]) {
  const float r =
      g.reach[static_cast<size_t>(row) * g.columns + static_cast<size_t>(column)] + kGridReachSlack;
  if (column > 0 && g.origin_x + static_cast<float>(column) * g.cell_width - r > rect[2])
    return false;
  if (static_cast<uint32_t>(column) + 1 < g.columns &&
      g.origin_x + static_cast<float>(column + 1) * g.cell_width + r < rect[0])
    return false;
  if (row > 0 && g.origin_z + static_cast<float>(row) * g.cell_depth - r > rect[3]) return false;
  if (static_cast<uint32_t>(row) + 1 < g.rows &&
      g.origin_z + static_cast<float>(row + 1) * g.cell_depth + r < rect[1])
    return false;
  return true;
}
