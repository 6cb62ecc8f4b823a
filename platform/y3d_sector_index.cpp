/*
 * Finds the deepest sector holding a world point, by walking the frames or through a grid over x
 * and z built to give the same answer. Find builds the grid anew when the root or the layout
 * serial differs from that of the last build. Build lists the sectors depth-first through Collect,
 * boxes them in world space and files their entry numbers by cell in ascending order. Parents thus
 * precede their children and earlier siblings later ones, which lets a single pass over a cell
 * stand in for the walk.
 */
#include "platform/y3d_sector_index.h"

#include <algorithm>
#include <cmath>

#include "platform/y3d_sector.h"

namespace {

// The nearest sectors below f (not looking inside them) that hold the point.
Y3D_sector* SectorBelow(Y3D_frame* f, const S_vector& point) {
  for (Y3D_frame* c : f->Children()) {
    if (c->GetType() == Y3DFRAME_SECTOR) {
      auto* s = static_cast<Y3D_sector*>(c);
      // A sector that does not hold the point ends the search on its branch, even if one nested in
      // it would. Frames of other kinds are looked through.
      if (s->IsPointInside(point)) return s;
    } else if (Y3D_sector* s = SectorBelow(c, point)) {
      return s;
    }
  }
  return nullptr;
}

bool Finite(const S_vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Each round goes one sector deeper, for 256 rounds at most. The root itself is not tested, so it
// is the answer when nothing below it holds the point.
Y3D_sector* Y3D_sector_index::FindByWalk(Y3D_sector* root, const S_vector& point) {
  Y3D_sector* s = root;
  for (int guard = 0; guard < 256; ++guard) {
    Y3D_sector* deeper = SectorBelow(s, point);
    if (!deeper) break;
    s = deeper;
  }
  return s;
}

void Y3D_sector_index::Clear() {
  root_ = nullptr;
  serial_ = 0;
  entries_.clear();
  lo_.clear();
  hi_.clear();
  cell_start_.clear();
  cell_items_.clear();
  everywhere_.clear();
  columns_ = rows_ = 0;
}

void Y3D_sector_index::Collect(Y3D_frame* f, int32_t parent) {
  for (Y3D_frame* c : f->Children()) {
    // Cuts off branches without sectors. This relies on a sector counting itself in SectorsBelow,
    // or one with no sector beneath it would be left out.
    if (!c->SectorsBelow()) continue;
    if (c->GetType() == Y3DFRAME_SECTOR) {
      // Parents are kept as entry numbers, which stay right when entries_ grows. With A holding B,
      // and C beside A, the entries are A (-1), B (0), C (-1).
      const auto at = static_cast<int32_t>(entries_.size());
      entries_.push_back({static_cast<Y3D_sector*>(c), parent});
      Collect(c, at);
    } else {
      Collect(c, parent);
    }
  }
}

void Y3D_sector_index::Build(Y3D_sector* root) {
  Clear();
  root_ = root;
  Collect(root, -1);
  const size_t n = entries_.size();
  lo_.assign(n, S_vector(0, 0, 0));
  hi_.assign(n, S_vector(0, 0, 0));
  // 0: holds no point (no box), 1: a finite world box, 2: everywhere.
  std::vector<uint8_t> reach(n, 0);
  float min_x = 0, min_z = 0, max_x = 0, max_z = 0;
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    Y3D_sector* s = entries_[i].sector;
    if (s->IsPrimary()) {
      reach[i] = 2;
      continue;
    }
    const S_y3d_box& b = s->box;
    // The entry stays in the list so that parent numbers hold, but it enters no cell. Sectors
    // nested in it are then never reached, just as in the walk.
    if (b.min == S_vector(0, 0, 0) && b.max == S_vector(0, 0, 0)) continue;
    const S_matrix& w = s->GetWorldMatrix();
    S_vector lo(0, 0, 0), hi(0, 0, 0);
    // The bits of k pick the corner: k = 5 takes max x, min y, max z. All eight are needed, since
    // a rotation can make any of them the outermost.
    for (int k = 0; k < 8; ++k) {
      const S_vector corner((k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y,
                            (k & 4) ? b.max.z : b.min.z);
      const S_vector p = corner * w;
      if (k == 0) {
        lo = hi = p;
      } else {
        lo = S_vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = S_vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
      }
    }
    // A point the sector's own test takes may lie a rounding outside the box
    // of its transformed corners.
    const float grow = 1e-3f + 1e-4f * std::max(hi.x - lo.x, hi.z - lo.z);
    // Only x and z grow, as the grid and the quick test in Find ignore height. A box 100 wide
    // grows by 0.001 + 0.01 = 0.011 on each side.
    lo.x -= grow;
    lo.z -= grow;
    hi.x += grow;
    hi.z += grow;
    // Such a box cannot be turned into cell numbers, so the sector goes into every cell and its
    // own test decides.
    if (!Finite(lo) || !Finite(hi) || !std::isfinite(grow)) {
      reach[i] = 2;
      continue;
    }
    reach[i] = 1;
    entries_[i].boxed = true;
    lo_[i] = lo;
    hi_[i] = hi;
    if (!any) {
      min_x = lo.x, min_z = lo.z, max_x = hi.x, max_z = hi.z;
      any = true;
    } else {
      min_x = std::min(min_x, lo.x), min_z = std::min(min_z, lo.z);
      max_x = std::max(max_x, hi.x), max_z = std::max(max_z, hi.z);
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (reach[i] == 2) everywhere_.push_back(static_cast<uint32_t>(i));

  if (any) {
    // About two cells a sector, square where the ground allows.
    const float ex = std::max(max_x - min_x, 1e-3f), ez = std::max(max_z - min_z, 1e-3f);
    // For 50 sectors on 200 x 200 ground the side is sqrt(40000 / 100) = 20, which gives 11 x 11
    // cells. The lower limits that follow keep a long, narrow ground within kMaxCells columns or
    // rows.
    float cell = std::sqrt(ex * ez / static_cast<float>(2 * n));
    cell = std::max(
        {cell, ex / static_cast<float>(kMaxCells - 1), ez / static_cast<float>(kMaxCells - 1)});
    origin_x_ = min_x;
    origin_z_ = min_z;
    cell_x_ = cell_z_ = cell;
    columns_ = static_cast<uint32_t>((max_x - min_x) / cell) + 1;
    rows_ = static_cast<uint32_t>((max_z - min_z) / cell) + 1;
    const size_t cells = static_cast<size_t>(columns_) * rows_;
    // Gives the inclusive range of cells an entry covers. The origin is the least corner of all
    // boxes, so the offsets are not negative; the clamp catches rounding at the far edge.
    auto span = [&](size_t i, uint32_t& c0, uint32_t& c1, uint32_t& r0, uint32_t& r1) {
      if (reach[i] == 2) {
        c0 = r0 = 0;
        c1 = columns_ - 1;
        r1 = rows_ - 1;
        return;
      }
      c0 = std::min(static_cast<uint32_t>((lo_[i].x - origin_x_) / cell_x_), columns_ - 1);
      c1 = std::min(static_cast<uint32_t>((hi_[i].x - origin_x_) / cell_x_), columns_ - 1);
      r0 = std::min(static_cast<uint32_t>((lo_[i].z - origin_z_) / cell_z_), rows_ - 1);
      r1 = std::min(static_cast<uint32_t>((hi_[i].z - origin_z_) / cell_z_), rows_ - 1);
    };
    // Counts are stored one place further on, so that the running sum turns them into starts.
    // Counts 2, 0, 3 become 0, 2, 2, 5, and the third cell owns items 2 to 4.
    cell_start_.assign(cells + 1, 0);
    for (size_t i = 0; i < n; ++i) {
      if (!reach[i]) continue;
      uint32_t c0, c1, r0, r1;
      span(i, c0, c1, r0, r1);
      for (uint32_t r = r0; r <= r1; ++r)
        for (uint32_t c = c0; c <= c1; ++c) ++cell_start_[r * columns_ + c + 1];
    }
    for (size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    cell_items_.resize(cell_start_[cells]);
    // A separate write position for each cell leaves cell_start_ intact. Filling by rising i is
    // what keeps each cell's list in walk order.
    std::vector<uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
      if (!reach[i]) continue;
      uint32_t c0, c1, r0, r1;
      span(i, c0, c1, r0, r1);
      for (uint32_t r = r0; r <= r1; ++r)
        for (uint32_t c = c0; c <= c1; ++c)
          cell_items_[fill[r * columns_ + c]++] = static_cast<uint32_t>(i);
    }
  }
  // Taking the world matrices above may have placed sectors anew.
  serial_ = Y3D_frame::SectorLayoutSerial();
}

Y3D_sector* Y3D_sector_index::Find(Y3D_sector* root, const S_vector& point) {
  if (root != root_ || serial_ != Y3D_frame::SectorLayoutSerial()) Build(root);
  // Used for points off the grid, where only sectors without a finite box can match.
  const uint32_t* it = everywhere_.data();
  const uint32_t* end = it + everywhere_.size();
  if (columns_) {
    const float fx = (point.x - origin_x_) / cell_x_;
    const float fz = (point.z - origin_z_) / cell_z_;
    // A NaN coordinate fails these comparisons too and is never cast to a cell number.
    if (fx >= 0.0f && fz >= 0.0f && fx < static_cast<float>(columns_) &&
        fz < static_cast<float>(rows_)) {
      const size_t c = static_cast<size_t>(fz) * columns_ + static_cast<size_t>(fx);
      it = cell_items_.data() + cell_start_[c];
      end = cell_items_.data() + cell_start_[c + 1];
    }
  }
  // In walk order: a sector counts only inside the last one found, so the
  // first of overlapping siblings wins and nested sectors go deeper.
  int32_t current = -1;
  Y3D_sector* found = root;
  for (; it != end; ++it) {
    const S_entry& e = entries_[*it];
    // Once a sector is found, only entries directly inside it count. In the A, B, C case a point
    // in both A and C but not in B gives A, because C's parent is no longer current.
    if (e.parent != current) continue;
    // Outside a sector's grown ground box its own test cannot take the
    // point (the box files the sector in the cells, too).
    if (e.boxed && (point.x < lo_[*it].x || point.x > hi_[*it].x || point.z < lo_[*it].z ||
                    point.z > hi_[*it].z))
      continue;
    if (e.sector->IsPointInside(point)) {
      current = static_cast<int32_t>(*it);
      found = e.sector;
    }
  }
  return found;
}
