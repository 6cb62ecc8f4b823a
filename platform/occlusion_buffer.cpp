/*
 * Keeps a coarse grid of depths and tests boxes against it. Reset sizes and clears the grid for a
 * view, AddTriangle projects three corners and lowers the depth of the cells whose centres the
 * triangle covers, and Hidden compares a box's nearest corner with the cells around it. Before the
 * first Reset the grid is empty, so triangles are ignored and no box is hidden.
 */
#include "platform/occlusion_buffer.h"

#include <algorithm>
#include <cmath>

void OcclusionBuffer::Reset(const S_matrix& view_proj, int32_t width, int32_t height) {
  view_proj_ = view_proj;
  // Rounded up, so 1919 pixels give 480 cells. Past 1024 cells the count stops growing and each
  // cell covers more pixels, because Project scales by w_ and h_.
  w_ = std::clamp((width + kCell - 1) / kCell, 0, 1024);
  h_ = std::clamp((height + kCell - 1) / kCell, 0, 1024);
  depth_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), 1.0f);
  drawn_ = 0;
}

OcclusionBuffer::S_projected OcclusionBuffer::Project(const S_vector& p) const {
  const auto& m = view_proj_.m;
  const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
  const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
  const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
  const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
  S_projected out{0, 0, 0, false};
  // Written as a negated test so that a NaN is turned away too, along with points behind the eye
  // or too near it to divide by w.
  if (!(w > 1e-4f)) return out;
  // From -1..1 to cells: with w_ at 480, x / w of 0.5 lands at 360.
  out.x = (x / w * 0.5f + 0.5f) * static_cast<float>(w_);
  out.y = (y / w * 0.5f + 0.5f) * static_cast<float>(h_);
  out.depth = z / w;
  // Before the near plane, or far off the screen, it is not judged.
  out.ok = out.depth >= -1.0f && std::fabs(out.x) < 1e6f && std::fabs(out.y) < 1e6f;
  return out;
}

void OcclusionBuffer::AddTriangle(const S_vector& pa, const S_vector& pb, const S_vector& pc,
                                  bool front_only) {
  if (depth_.empty()) return;
  const S_projected a = Project(pa), b = Project(pb), c = Project(pc);
  if (!a.ok || !b.ok || !c.ok) return;
  // Twice the signed area of the triangle on the screen; its sign gives the winding.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  // A sliver seen edge on covers nothing and would make the divisions by area below blow up.
  if (!(std::fabs(area) > 1e-6f)) return;
  // Front faces are clockwise on the screen (y up): a negative area.
  if (front_only && area > 0.0f) return;
  // The depth's plane over the screen, and its rise over half a cell.
  const float gx = ((b.depth - a.depth) * (c.y - a.y) - (c.depth - a.depth) * (b.y - a.y)) / area;
  // With a at (0, 0), b at (10, 0) and c at (0, 10), area is 100; depths 0, 0.5 and 0 then give gx
  // 0.05 and gy 0 per cell.
  const float gy = ((b.x - a.x) * (c.depth - a.depth) - (c.x - a.x) * (b.depth - a.depth)) / area;
  // The most the depth can grow from a cell's centre to one of its corners.
  const float rise = 0.5f * (std::fabs(gx) + std::fabs(gy));
  // The plane runs on past the triangle's edges, so the depth stored for a cell is capped at the
  // farthest corner.
  const float farthest = std::max({a.depth, b.depth, c.depth});
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min({a.x, b.x, c.x}))));
  const int32_t x1 = std::min(w_ - 1, static_cast<int32_t>(std::floor(std::max({a.x, b.x, c.x}))));
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min({a.y, b.y, c.y}))));
  const int32_t y1 = std::min(h_ - 1, static_cast<int32_t>(std::floor(std::max({a.y, b.y, c.y}))));
  if (x0 > x1 || y0 > y1) return;
  // The edge functions (positive inside) and the depth, stepped cell by cell.
  const float sign = area > 0.0f ? 1.0f : -1.0f;
  const S_projected* v[3] = {&a, &b, &c};
  float ex[3], ey[3], e0[3];
  for (int k = 0; k < 3; ++k) {
    const S_projected& u = *v[k];
    const S_projected& t = *v[(k + 1) % 3];
    // Multiplying by sign makes the inside positive for either winding.
    ex[k] = -sign * (t.y - u.y);
    ey[k] = sign * (t.x - u.x);
    e0[k] = -(ex[k] * u.x + ey[k] * u.y);
  }
  // The plane's depth at (0, 0), with the rise already added.
  const float d0 = a.depth - gx * a.x - gy * a.y + rise;
  bool any = false;
  for (int32_t y = y0; y <= y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    // The row's span of cell centres inside all three edges.
    float lo = static_cast<float>(x0) + 0.5f, hi = static_cast<float>(x1) + 0.5f;
    // Each edge asks for ex * x + f >= 0. A positive ex raises the lower bound, a negative one
    // drops the upper bound, and a level edge either leaves the row alone or empties it.
    for (int k = 0; k < 3 && lo <= hi; ++k) {
      const float f = ey[k] * py + e0[k];  // the edge function at x 0
      if (ex[k] > 0.0f)
        lo = std::max(lo, -f / ex[k]);
      else if (ex[k] < 0.0f)
        hi = std::min(hi, -f / ex[k]);
      else if (f < 0.0f)
        hi = lo - 1.0f;
    }
    if (!(lo <= hi)) continue;
    // From positions to cells whose centres lie inside: lo 2.6 gives cell 3 (centre 3.5), hi 7.4
    // gives cell 6 (centre 6.5).
    const int32_t first = std::max(x0, static_cast<int32_t>(std::ceil(lo - 0.5f)));
    const int32_t last = std::min(x1, static_cast<int32_t>(std::floor(hi - 0.5f)));
    if (first > last) continue;
    float* row = &depth_[static_cast<size_t>(y) * static_cast<size_t>(w_)];
    // The farthest the triangle can be anywhere in the cell.
    const float d = d0 + gy * py + gx * 0.5f;
    // The minimum keeps the nearest cover, so the order of the triangles does not matter.
    for (int32_t x = first; x <= last; ++x)
      row[x] = std::min(row[x], std::min(d + gx * static_cast<float>(x), farthest));
    any = true;
  }
  // A triangle that misses every cell centre is not counted.
  if (any) ++drawn_;
}

bool OcclusionBuffer::Hidden(const S_vector (&corners)[8]) const {
  if (!drawn_) return false;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f, nearest = 1e30f;
  for (const S_vector& p : corners) {
    const S_projected q = Project(p);
    // One corner that cannot be judged makes the whole box count as visible.
    if (!q.ok) return false;
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
    nearest = std::min(nearest, q.depth);
  }
  // One cell more round it: a cell counts as covered when its centre is.
  const int32_t cx0 = std::max(0, static_cast<int32_t>(std::floor(x0)) - 1);
  const int32_t cx1 = std::min(w_ - 1, static_cast<int32_t>(std::floor(x1)) + 1);
  const int32_t cy0 = std::max(0, static_cast<int32_t>(std::floor(y0)) - 1);
  const int32_t cy1 = std::min(h_ - 1, static_cast<int32_t>(std::floor(y1)) + 1);
  // A box off the screen is not called hidden; there are no cells to prove it.
  if (cx0 > cx1 || cy0 > cy1) return false;
  for (int32_t y = cy0; y <= cy1; ++y) {
    const float* row = &depth_[static_cast<size_t>(y) * static_cast<size_t>(w_)];
    for (int32_t x = cx0; x <= cx1; ++x)
      if (!(row[x] < nearest)) return false;
  }
  return true;
}
