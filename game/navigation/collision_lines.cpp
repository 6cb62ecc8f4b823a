// Line queries: which surface a segment hits first, among the moving volumes
// of the grid and the static elements of the tree's cells.
#include <algorithm>
#include <cmath>

#include "game/framework/actor.h"
#include "game/navigation/collision_index.h"
#include "game/navigation/collision_world.h"
#include "game/objects/hanging_chain.h"
#include "platform/random.h"

namespace {

bool IsVertical(const S_vector& dir) { return std::fabs(dir.x) + std::fabs(dir.z) < 1e-8f; }

// Segment against a sphere; a fraction that is no number (a zero-length
// segment) is no hit.
bool LineSphere(const S_vector& centre, float radius, S_coll_query& q, void* what) {
  // Solves |m - t * dir| = radius for the smaller t. dir is not a unit vector, so t is a fraction
  // of the segment. With origin 0, dir (10,0,0), centre (5,0,0) and radius 1: b = 50, c = 24, disc
  // = 2500 - 2400 = 100, t = (50 - 10) / 100 = 0.4, a contact at x = 4.
  const S_vector m = centre - q.origin;
  const float b = m.Dot(q.dir);
  const float c = m.Dot(m) - radius * radius;
  const float disc = b * b - c * q.length_sq;
  if (disc < 0) return false;
  const float t = (b - std::sqrt(disc)) / q.length_sq;
  // An origin inside the sphere makes the smaller root negative, so it counts as no hit here.
  // TestLineCellObjectsAndPush handles that case itself before it calls this.
  if (!(t >= 0) || t >= q.best) return false;
  q.best = t;
  // Points from the surface toward the centre, with the radius as its length. FinishQuery turns it
  // outward and normalizes it.
  q.hit_normal = centre - (q.origin + q.dir * t);
  q.hit = what;
  return true;
}

// The query carried into a box's own space.
S_coll_query LocalCopy(const S_coll_query& q, const S_matrix& world_to_local) {
  // Only origin, end and dir are converted; rect and length_sq still describe the world segment
  // and must not be used with the copy. best stays valid, because a fraction along a segment is
  // the same in both spaces.
  S_coll_query local = q;
  local.origin = q.origin * world_to_local;
  local.end = q.end * world_to_local;
  // Taken from the two converted points so that the matrix's translation cancels out.
  local.dir = local.end - local.origin;
  return local;
}

// Works on a copy, so q is untouched on a miss. On a hit the fraction is taken over as it is, and
// only the normal has to be turned back to world space.
bool LineOBox(const S_matrix& world_to_local, const S_matrix& local_to_world, const S_vector& min,
              const S_vector& max, S_coll_query& q, void* what, bool from_inside = false) {
  S_coll_query local = LocalCopy(q, world_to_local);
  const bool hit = from_inside ? C_collision_world::TestSegmentBoxExit(min, max, local)
                               : C_collision_world::TestSegmentBox(min, max, local);
  if (!hit) return false;
  q.best = local.best;
  q.hit_normal = local.hit_normal.RotateByMatrix(local_to_world);
  q.hit = what;
  return true;
}

float Axis(const S_vector& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

S_vector Unit(int i, float sign) {
  return S_vector(i == 0 ? sign : 0.0f, i == 1 ? sign : 0.0f, i == 2 ? sign : 0.0f);
}

// A segment that enters exactly through an edge fits two faces, and the first one tried gives the
// normal; a hit on the rim of a top face therefore reports y.
constexpr int kEntryOrder[3] = {1, 0, 2};  // y, x, z

}  // namespace

// For each axis, intersects the plane of the face the segment would enter by, then checks that the
// point lies within the other two bounds. For box (2,0,0)-(4,2,2), origin (0,1,1) and dir
// (10,0,0), y is skipped as parallel; x gives t = 2 / 10 = 0.2 at y = 1, z = 1, a hit with normal
// (1,0,0). Sets best and hit_normal but not hit, which is left to the caller.
bool C_collision_world::TestSegmentBox(const S_vector& min, const S_vector& max, S_coll_query& q) {
  for (int n = 0; n < 3; ++n) {
    const int i = kEntryOrder[n];
    const bool last = n == 2;
    const float d = Axis(q.dir, i);
    // Parallel to this pair of faces, so they cannot be entered. Whether the segment lies between
    // them is still checked by the bounds test of the other axes.
    if (std::fabs(d) <= 1e-8f) {
      if (last) return false;
      continue;
    }
    const float face = d > 0 ? Axis(min, i) : Axis(max, i);
    const float t = (face - Axis(q.origin, i)) / d;
    // An entry plane beyond the end means the segment never gets between this pair of faces, so no
    // other axis can produce a hit.
    if (t > 1) return false;
    // With t <= 0 the origin is already past this plane; another axis may still hold the real
    // entry.
    if (t >= q.best || t <= 0) {
      if (last) return false;
      continue;
    }
    // The two axes other than i: x gives y and z, y gives x and z, z gives x and y.
    const int j = i == 0 ? 1 : 0;
    const int k = i == 2 ? 1 : 2;
    const float pj = Axis(q.origin, j) + t * Axis(q.dir, j);
    const float pk = Axis(q.origin, k) + t * Axis(q.dir, k);
    if (pj >= Axis(min, j) && pj <= Axis(max, j) && pk >= Axis(min, k) && pk <= Axis(max, k)) {
      q.hit_normal = Unit(i, d > 0 ? 1.0f : -1.0f);
      q.best = t;
      return true;
    }
    if (last) return false;
  }
  return false;
}

bool C_collision_world::TestSegmentBoxExit(const S_vector& min, const S_vector& max,
                                           S_coll_query& q) {
  for (int i : kEntryOrder) {
    const float d = Axis(q.dir, i);
    if (std::fabs(d) <= 1e-8f) continue;
    // The face on the far side in the direction of travel, the opposite of the choice in
    // TestSegmentBox. The normal again points along the motion, so that FinishQuery turns it back
    // toward the origin.
    const float face = d >= 0 ? Axis(max, i) : Axis(min, i);
    const float t = (face - Axis(q.origin, i)) / d;
    if (0 < t && t < q.best) {
      q.hit_normal = Unit(i, d > 0 ? 1.0f : -1.0f);
      q.best = t;
      return true;
    }
  }
  return false;
}

// ---- query set-up and result ----

void C_collision_world::BeginQuery(S_coll_query& q, const S_vector* from, const S_vector* dir,
                                   uint32_t object_mask, uint32_t skip_flags) const {
  // from and dir must not be null. dir holds the whole displacement, not a unit direction, and
  // every t in the query is a fraction of it.
  q.origin = *from;
  q.dir = *dir;
  q.end = q.origin + q.dir;
  // The footprint in x and z, ordered min x, min z, max x, max z; height plays no part in it.
  q.rect[0] = std::min(q.origin.x, q.end.x);
  q.rect[1] = std::min(q.origin.z, q.end.z);
  q.rect[2] = std::max(q.origin.x, q.end.x);
  q.rect[3] = std::max(q.origin.z, q.end.z);
  // Hits must be strictly below best, so a surface touched exactly at the end of the segment is
  // not reported.
  q.best = 1.0f;
  q.hit = nullptr;
  q.length_sq = q.dir.Dot(q.dir);
  // Disabled elements are skipped whatever the caller passes.
  q.skip_flags = skip_flags | kCollElementDisabled;
  // The mask names the kinds to leave out: a volume sharing a bit with it is ignored.
  q.object_mask = object_mask;
}

// On a miss neither output is written, so callers must not read them unless the result is
// non-null.
void* C_collision_world::FinishQuery(const S_coll_query& q, S_vector* out_point,
                                     S_vector* out_normal) const {
  if (!q.hit) return nullptr;
  if (out_point) *out_point = q.origin + q.dir * q.best;
  if (out_normal) {
    // The tests store normals that point along the motion, into what was hit; the caller receives
    // the one facing back.
    S_vector n = -q.hit_normal;
    n.Normalize();
    *out_normal = n;
  }
  return q.hit;
}

// ---- the object pass ----

bool C_collision_world::GridRange(const float rect[4], int32_t& c0, int32_t& c1, int32_t& r0,
                                  int32_t& r1) const {
  // Volumes are filed by their centre alone, so the window takes one more cell on each side to
  // find those reaching over from a neighbour. With origin 0, cell width 10 and x from 25 to 31,
  // c0 = 2 - 1 = 1 and c1 = 3 + 2 = 5, which covers columns 1 to 4.
  const S_coll_grid& g = *grid_;
  c0 = std::max(0, CollTruncIndex((rect[0] - g.origin_x) / g.cell_width) - 1);
  c1 = CollTruncIndex((rect[2] - g.origin_x) / g.cell_width) + 2;
  r0 = std::max(0, CollTruncIndex((rect[1] - g.origin_z) / g.cell_depth) - 1);
  r1 = CollTruncIndex((rect[3] - g.origin_z) / g.cell_depth) + 2;
  // A negative end counts as too large.
  if (c1 < 0 || static_cast<uint32_t>(c1) > g.columns) c1 = static_cast<int32_t>(g.columns);
  if (r1 < 0 || static_cast<uint32_t>(r1) > g.rows) r1 = static_cast<int32_t>(g.rows);
  return c0 < c1 && r0 < r1;
}

// With reach_walk the window is also cut by the largest radius in the grid. That can only remove
// cells; the walks then drop single cells through CellReaches, using each cell's own largest
// radius.
bool C_collision_world::ReachRange(const float rect[4], int32_t& c0, int32_t& c1, int32_t& r0,
                                   int32_t& r1) const {
  if (!GridRange(rect, c0, c1, r0, r1)) return false;
  return !reach_walk || NarrowToReach(*grid_, rect, c0, c1, r0, r1);
}

// A cheap rejection before the exact shape test: footprint first, then the distance from the
// centre to the infinite line, |m x dir| / |dir|. With origin 0, dir (10,0,0) and centre (5,3,0)
// that is sqrt(900 / 100) = 3, so a radius of 2 is turned away although its footprint overlaps.
bool C_collision_world::PassesCoarse(const S_coll_volume* v, const S_coll_query& q) const {
  if (!VolumeMeetsRect(v, q.rect)) return false;
  // A segment too short to give a direction keeps this value and is judged by the footprint alone.
  float distance = -1e16f;
  if (q.length_sq >= 1e-8f)
    distance = std::sqrt((v->centre - q.origin).Cross(q.dir).LengthSquared() / q.length_sq);
  return !(distance > v->radius);
}

// Handles the solid shapes. Special volumes, chain pushers and inside boxes fall to the default
// and stop nothing here; callers that give them a meaning must deal with them before calling.
bool C_collision_world::TestLineVolume(S_coll_volume* v, S_coll_query& q) {
  switch (v->shape) {
    case kVolumeOrientedBox:
      if (!v->world_to_local || !v->local_to_world) return false;
      return LineOBox(*v->world_to_local, *v->local_to_world, v->box_min, v->box_max, q, v);
    case kVolumeBox:
      // The box is aligned with the world, so q itself is tested, and hit has to be filled in
      // afterwards.
      if (!TestSegmentBox(v->box_min, v->box_max, q)) return false;
      q.hit = v;
      return true;
    case kVolumeCharacterSphere:
    case kVolumeSphere: return LineSphere(v->centre, v->radius, q, v);
    default: return false;
  }
}

// Returns true when some volume shortened q.best, which TestLineGrid uses to trim its walk. Each
// accepted hit lowers best, so the order of cells and volumes does not matter except between equal
// distances.
bool C_collision_world::TestLineCellObjects(S_coll_query& q) {
  int32_t c0, c1, r0, r1;
  if (!ReachRange(q.rect, c0, c1, r0, r1)) return false;
  bool any = false;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      S_coll_grid_cell* record =
          grid_->cells[static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(col)];
      if (!record || (reach_walk && !CellReaches(*grid_, col, row, q.rect))) continue;
      // By index: a special volume's actor may re-file volumes meanwhile.
      for (size_t i = 0; i < record->objects.size(); ++i) {
        S_coll_volume* v = record->objects[i];
        if ((v->kind_bits & q.object_mask) || !PassesCoarse(v, q) || IsIgnored(v)) continue;
        // Crossing one only notifies the querying actor. It happens after the coarse test alone,
        // even when a nearer volume has already stopped the segment.
        if (v->shape == kVolumeSpecial) {
          if (querying_actor) querying_actor->OnSpecialVolume(v);
          continue;
        }
        // The |= does not short-circuit, so every remaining volume is tested even once something
        // has been hit.
        any |= TestLineVolume(v, q);
      }
    }
  return any;
}

// Differs from TestLineCellObjects in three ways: chain pushers act on their chain, a sphere
// holding the origin counts as a hit, and special volumes are passed over without telling the
// actor.
bool C_collision_world::TestLineCellObjectsAndPush(S_coll_query& q) {
  int32_t c0, c1, r0, r1;
  if (!ReachRange(q.rect, c0, c1, r0, r1)) return false;
  bool any = false;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      S_coll_grid_cell* record =
          grid_->cells[static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(col)];
      if (!record || (reach_walk && !CellReaches(*grid_, col, row, q.rect))) continue;
      for (size_t i = 0; i < record->objects.size(); ++i) {
        S_coll_volume* v = record->objects[i];
        if ((v->kind_bits & q.object_mask) || !PassesCoarse(v, q) || IsIgnored(v)) continue;
        if (v->shape == kVolumeChainPusher) {
          // The type check is what makes the cast to C_hanging_chain valid. The pusher itself does
          // not stop the segment.
          if (v->owner && v->owner->type == kActorHangingChain)
            static_cast<C_hanging_chain*>(v->owner)->Push(v, q);
          continue;
        }
        if (v->shape == kVolumeCharacterSphere || v->shape == kVolumeSphere) {
          // A sphere around the origin stops the segment where it starts.
          if ((v->centre - q.origin).LengthSquared() < v->radius * v->radius) {
            // With best at 0 no later test can succeed, the static pass included, since each needs
            // t below best. Of several spheres around the origin, the first one found is therefore
            // kept.
            if (0 < q.best) {
              q.best = 0;
              q.hit_normal = v->centre - q.origin;
              q.hit = v;
              any = true;
            }
            continue;
          }
        }
        any |= TestLineVolume(v, q);
      }
    }
  return any;
}

// Tests a list given by the caller, without the grid and without the coarse rejection.
bool C_collision_world::TestLineListVolumes(const std::vector<S_coll_volume*>& list,
                                            S_coll_query& q) {
  // The sphere test divides by length_sq, and no coarse test has been made here, so tiny segments
  // are refused for the whole list.
  if (std::fabs(q.length_sq) < 1e-8f) return false;
  bool any = false;
  for (S_coll_volume* v : list) {
    if ((v->kind_bits & q.object_mask) || IsIgnored(v)) continue;
    // This box is hit from within, on the face the segment leaves by. The grid walks in these line
    // queries let such volumes through.
    if (v->shape == kVolumeInsideBox) {
      if (v->world_to_local && v->local_to_world)
        any |= LineOBox(*v->world_to_local, *v->local_to_world, v->box_min, v->box_max, q, v, true);
      continue;
    }
    any |= TestLineVolume(v, q);
  }
  return any;
}

// ---- the static pass ----

void C_collision_world::TestLineRect(S_coll_query& q) {
  // Visits every cell under the footprint and never divides by dir, so it also serves vertical
  // segments. With min_x 0, cell_x 10 and x from 12 to 35, c0 = 1 and c1 = 4, giving columns 1 to
  // 3. A footprint off the tree leaves an empty range and the loops do not run.
  const S_coll_tree& t = *tree_;
  const float ix = 1.0f / t.cell_x, iz = 1.0f / t.cell_z;
  const int32_t c0 = std::max(0, CollTruncIndex((q.rect[0] - t.min_x) * ix));
  const int32_t c1 = std::min(t.nx, CollTruncIndex((q.rect[2] - t.min_x) * ix) + 1);
  const int32_t r0 = std::max(0, CollTruncIndex((q.rect[1] - t.min_z) * iz));
  const int32_t r1 = std::min(t.nz, CollTruncIndex((q.rect[3] - t.min_z) * iz) + 1);
  // A cell whose top lies below the lowest point of the segment cannot be touched and is skipped
  // whole.
  const float low = std::min(q.origin.y, q.end.y);
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_cell& cell = t.cells[static_cast<size_t>(row) * t.nx + col];
      if (cell.top >= low) TestLineCell(cell, q);
    }
}

// Follows the segment from its origin, testing the cells it crosses and stopping once the nearest
// hit lies within what has been covered. Callers must keep vertical segments away. The starting
// range comes from q.rect, which a caller may have shortened first.
void C_collision_world::TestLineWalk(S_coll_query& q) {
  const S_coll_tree& t = *tree_;
  const float ix = 1.0f / t.cell_x, iz = 1.0f / t.cell_z;
  const int32_t c0 = std::max(0, CollTruncIndex((q.rect[0] - t.min_x) * ix));
  const int32_t c1 = std::min(t.nx, CollTruncIndex((q.rect[2] - t.min_x) * ix) + 1);
  const int32_t r0 = std::max(0, CollTruncIndex((q.rect[1] - t.min_z) * iz));
  const int32_t r1 = std::min(t.nz, CollTruncIndex((q.rect[3] - t.min_z) * iz) + 1);
  if (c0 >= c1 || r0 >= r1) return;
  const float low = std::min(q.origin.y, q.end.y);
  auto test = [&](int32_t col, int32_t row) {
    const S_coll_cell& cell = t.cells[static_cast<size_t>(row) * t.nx + col];
    if (cell.top >= low) TestLineCell(cell, q);
  };
  // The larger horizontal component becomes the divisor, so it cannot be near zero for a segment
  // that is not vertical. Equal components take the x branch.
  if (!(std::fabs(q.dir.x) < std::fabs(q.dir.z))) {
    // x-major: column by column, the rows the segment crosses within each.
    const bool up = q.dir.x >= 0;
    for (int32_t k = 0; k < c1 - c0; ++k) {
      // Starts at the origin's end: for c0 = 2 and c1 = 5 the order is 2, 3, 4 going up and 4, 3,
      // 2 going down. The early stop below depends on this order.
      const int32_t col = up ? c0 + k : c1 - 1 - k;
      const float xa = t.x_bounds[col], xb = t.x_bounds[col + 1];
      // Where the line, extended past its ends if need be, meets the two sides of the column. The
      // rows between them are the ones crossed, and clamping to r0 and r1 cuts off the extension.
      const float za = q.origin.z + (xa - q.origin.x) / q.dir.x * q.dir.z;
      const float zb = q.origin.z + (xb - q.origin.x) / q.dir.x * q.dir.z;
      const int32_t ra = std::max(r0, CollTruncIndex((std::min(za, zb) - t.min_z) * iz));
      const int32_t rb = std::min(r1, CollTruncIndex((std::max(za, zb) - t.min_z) * iz) + 1);
      for (int32_t row = ra; row < rb; ++row) test(col, row);
      // A later column can only hold hits further along. With origin x 0, dir.x 40 and best 0.3,
      // reached is 12; in the column from 10 to 20 that ends the walk. Without a hit best is still
      // 1, so the walk ends at the segment's end.
      const float reached = q.origin.x + q.best * q.dir.x;
      if (up ? reached <= xb : reached >= xa) break;
    }
  } else {
    // The same walk with the axes exchanged: row by row, the columns crossed within each.
    const bool up = q.dir.z >= 0;
    for (int32_t k = 0; k < r1 - r0; ++k) {
      const int32_t row = up ? r0 + k : r1 - 1 - k;
      const float za = t.z_bounds[row], zb = t.z_bounds[row + 1];
      const float xa = q.origin.x + (za - q.origin.z) / q.dir.z * q.dir.x;
      const float xb = q.origin.x + (zb - q.origin.z) / q.dir.z * q.dir.x;
      const int32_t ca = std::max(c0, CollTruncIndex((std::min(xa, xb) - t.min_x) * ix));
      const int32_t cb = std::min(c1, CollTruncIndex((std::max(xa, xb) - t.min_x) * ix) + 1);
      for (int32_t col = ca; col < cb; ++col) test(col, row);
      const float reached = q.origin.z + q.best * q.dir.z;
      if (up ? reached <= zb : reached >= za) break;
    }
  }
}

// Keeps the nearest hit among the cell's elements. An element may be referenced from several
// cells; testing it again changes nothing, as its t is no longer below best.
void C_collision_world::TestLineCell(const S_coll_cell& cell, S_coll_query& q) {
  for (uint32_t i = 0; i < cell.count; ++i) {
    S_coll_element* e = cell.refs[i];
    const uint32_t flags = e->flags;
    if (flags & q.skip_flags) continue;
    // These go to the shape switch instead of the triangle test. An element with bit 0x20 but not
    // 0x80 matches no case there and so stops nothing.
    if (flags & 0xa0) {
      TestLineElement(e, q);
      continue;
    }
    const auto* tri = static_cast<const S_coll_triangle*>(e);
    const S_vector& A = *tri->a;
    const S_vector& B = *tri->b;
    const S_vector& C = *tri->c;
    // Relies on the corners being ordered along x, with a the smallest and c the largest.
    if (C.x < q.rect[0]) continue;
    // Needs the references sorted by their smallest x. The break also passes over later references
    // that are not triangles, so the order has to hold for them too.
    if (A.x > q.rect[2]) break;  // the rest of the cell lies further along x
    if (std::min(A.z, std::min(B.z, C.z)) > q.rect[3] ||
        std::max(A.z, std::max(B.z, C.z)) < q.rect[1])
      continue;
    const S_vector& n = tri->normal;
    const float E = q.dir.Dot(n);
    if (E < 1e-8f) continue;  // only a segment running along the normal is stopped
    // Distance to the plane over the speed toward it. For a floor at y = 0 with normal (0,-1,0)
    // and d = 0, origin y 3 and dir (0,-4,0): E = 4 and t = -(-3) / 4 = 0.75.
    const float t = -(n.Dot(q.origin) + tri->d) / E;
    if (t < 0 || t >= q.best) continue;
    const S_vector h = q.origin + q.dir * t - A;
    const S_vector e1 = B - A, e2 = C - A;
    float a, b;
    // Writes the hit point as h = a * e2 + b * e1 using two coordinates; it is inside when a and b
    // are not negative and a + b <= 1. The low byte picks the coordinates and must match the
    // triangle: codes 1, 3, 4 and 6 take a from one division, which needs e1 to be zero on that
    // axis. With code 4, e1 (4,0,0), e2 (4,0,4) and h (3,0,1): a = 1 / 4, b = (3 - 1) / 4 = 0.5,
    // inside.
    switch (flags & 0xff) {
      case 1:
        a = h.y / e2.y;
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.z - a * e2.z) / e1.z;
        break;
      case 2:
        a = (e1.y * h.z - e1.z * h.y) / (e1.y * e2.z - e2.y * e1.z);
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.y - a * e2.y) / e1.y;
        break;
      case 3:
        a = h.x / e2.x;
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.z - a * e2.z) / e1.z;
        break;
      case 4:
        a = h.z / e2.z;
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.x - a * e2.x) / e1.x;
        break;
      case 5:
        a = (e1.x * h.z - e1.z * h.x) / (e1.x * e2.z - e1.z * e2.x);
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.x - a * e2.x) / e1.x;
        break;
      case 6:
        a = h.x / e2.x;
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.y - a * e2.y) / e1.y;
        break;
      case 7:
        a = (e1.x * h.y - e1.y * h.x) / (e1.x * e2.y - e1.y * e2.x);
        if (!(a >= 0 && a <= 1)) continue;
        b = (h.x - a * e2.x) / e1.x;
        break;
      default: continue;
    }
    // Written as a negation so that a b that is no number is rejected, as the tests on a do.
    if (!(b >= 0) || a + b > 1) continue;
    q.best = t;
    q.hit_normal = n;
    q.hit = e;
  }
}

void C_collision_world::TestLineElement(S_coll_element* e, S_coll_query& q) {
  // Bit 0x20 is masked off, so it does not affect which shape is tested.
  switch (static_cast<uint8_t>(e->flags & 0xdf)) {
    case 0x80: {
      const auto* o = static_cast<const S_coll_obox*>(e);
      LineOBox(o->world_to_local, o->local_to_world, o->local_min, o->local_max, q, e);
      break;
    }
    case 0x81: {
      const auto* b = static_cast<const S_coll_box*>(e);
      // TestSegmentBox fills in the distance and normal but not the element.
      if (TestSegmentBox(b->min, b->max, q)) q.hit = e;
      break;
    }
    case 0x82: {
      const auto* s = static_cast<const S_coll_sphere*>(e);
      if (q.length_sq != 0) LineSphere(s->centre, s->radius, q, e);
      break;
    }
    // A flat rectangle lying at y = 0 in its own space, bounded in x and z.
    case 0x83: {
      const auto* r = static_cast<const S_coll_rect*>(e);
      const S_coll_query local = LocalCopy(q, r->world_to_local);
      const S_vector& o = local.origin;
      const S_vector& d = local.dir;
      if (std::fabs(d.y) <= 1e-8f) break;
      const float t = -o.y / d.y;
      if (t >= q.best || t <= 0) break;
      const float x = o.x + t * d.x, z = o.z + t * d.z;
      if (x < r->local_min.x || x > r->local_max.x || z < r->local_min.z || z > r->local_max.z)
        break;
      q.best = t;
      // It stops segments from both sides, so the normal is chosen to point along the motion, as
      // for the other shapes.
      q.hit_normal = S_vector(0, d.y > 0 ? 1.0f : -1.0f, 0).RotateByMatrix(r->local_to_world);
      q.hit = e;
      break;
    }
    // An upright cylinder without ends: only x and z are compared, so it stops a segment at any
    // height.
    case 0x84: {
      const auto* c = static_cast<const S_coll_cylinder*>(e);
      const float u = q.dir.x * q.dir.x + q.dir.z * q.dir.z;
      const float L = u < 1e-8f ? 0.0f : (std::fabs(u - 1.0f) < 1e-8f ? 1.0f : std::sqrt(u));
      // Vertical motion has no horizontal direction to work with and passes by.
      if (std::fabs(L) < 1e-8f) break;
      const float wx = q.dir.x / L, wz = q.dir.z / L;
      const float mx = c->x - q.origin.x, mz = c->z - q.origin.z;
      // p is the horizontal distance to the point nearest the axis, and s the square of half the
      // chord through the circle there.
      const float p = wx * mx + wz * mz;
      const float s = c->radius * c->radius - (mx * mx + mz * mz - p * p);
      if (s < 0) break;
      // Dividing by the horizontal length turns a distance into a fraction of the whole segment.
      // With origin 0, dir (10,5,0), axis at x = 6, z = 0 and radius 2: L = 10, p = 6, s = 4, t =
      // (6 - 2) / 10 = 0.4, a contact at (4,2,0).
      const float t = (p - std::sqrt(s)) / L;
      if (t < 0 || t >= q.best) break;
      const S_vector at = q.origin + q.dir * t;
      q.best = t;
      q.hit_normal = S_vector(c->x - at.x, 0, c->z - at.z);
      q.hit = e;
      break;
    }
    default: break;
  }
}

// ---- entry points ----

void* C_collision_world::TestLine(const S_vector* from, const S_vector* dir, S_vector* out_point,
                                  S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags) {
  // Without a tree there is no answer at all, even when the grid holds volumes.
  if (!tree_) return nullptr;
  S_coll_query q;
  BeginQuery(q, from, dir, object_mask, skip_flags);
  // Objects go first so that their hit shortens best and static surfaces behind it are rejected.
  // The result may be a volume or a static element, and the return type does not tell which.
  if (object_mask != kCollNoObjects && grid_) TestLineCellObjects(q);
  TestLineRect(q);
  return FinishQuery(q, out_point, out_normal);
}

void* C_collision_world::TestLineAndPush(const S_vector* from, const S_vector* dir,
                                         S_vector* out_point, S_vector* out_normal,
                                         uint32_t object_mask, uint32_t skip_flags) {
  if (!tree_) return nullptr;
  S_coll_query q;
  BeginQuery(q, from, dir, object_mask, skip_flags);
  if (object_mask != kCollNoObjects && grid_) TestLineCellObjectsAndPush(q);
  TestLineRect(q);
  return FinishQuery(q, out_point, out_normal);
}

// Searches the static elements alone. The random draw is made only for callers that pass
// kCollElementSometimes; without that flag such elements always block.
S_coll_element* C_collision_world::TestLineStatic(const S_vector* from, const S_vector* dir,
                                                  S_vector* out_point, S_vector* out_normal,
                                                  uint32_t skip_flags) {
  if (!tree_) return nullptr;
  // Elements that block only sometimes are let through in about half the queries.
  if ((skip_flags & kCollElementSometimes) && (GameRand() & 8))
    skip_flags &= ~kCollElementSometimes;
  // The flags as left by the draw apply on this route too. The cast holds because kCollNoObjects
  // keeps volumes out of the result.
  if (IsVertical(*dir))
    return static_cast<S_coll_element*>(
        TestLine(from, dir, out_point, out_normal, kCollNoObjects, skip_flags));
  S_coll_query q;
  BeginQuery(q, from, dir, kCollNoObjects, skip_flags);
  TestLineWalk(q);
  return static_cast<S_coll_element*>(FinishQuery(q, out_point, out_normal));
}

// Finds the same kind of hit as TestLine, objects first, but walks the tree along the segment
// rather than over its whole footprint.
void* C_collision_world::TestLineGrid(const S_vector* from, const S_vector* dir,
                                      S_vector* out_point, S_vector* out_normal,
                                      uint32_t object_mask, uint32_t skip_flags) {
  if (!tree_) return nullptr;
  if (IsVertical(*dir)) return TestLine(from, dir, out_point, out_normal, object_mask, skip_flags);
  S_coll_query q;
  BeginQuery(q, from, dir, object_mask, skip_flags);
  if (object_mask != kCollNoObjects && grid_ && TestLineCellObjects(q)) {
    // Only the part of the segment before the object is walked.
    const S_vector at = q.origin + q.dir * q.best;
    // Both the cell range of the walk and the triangle rejection in each cell read this rectangle,
    // so shortening it saves work in both. Nothing outside it could be nearer than the object.
    q.rect[0] = std::min(q.origin.x, at.x);
    q.rect[1] = std::min(q.origin.z, at.z);
    q.rect[2] = std::max(q.origin.x, at.x);
    q.rect[3] = std::max(q.origin.z, at.z);
  }
  TestLineWalk(q);
  return FinishQuery(q, out_point, out_normal);
}

S_coll_volume* C_collision_world::TestLineObjects(const S_vector* from, const S_vector* dir,
                                                  S_vector* out_point, S_vector* out_normal,
                                                  uint32_t object_mask) {
  // The tree must be present although only the grid is searched.
  if (!tree_ || !grid_) return nullptr;
  S_coll_query q;
  BeginQuery(q, from, dir, object_mask, 0);
  TestLineCellObjectsAndPush(q);
  // No static element has been tested, so the hit can only be a volume.
  return static_cast<S_coll_volume*>(FinishQuery(q, out_point, out_normal));
}

S_coll_volume* C_collision_world::TestLineList(const std::vector<S_coll_volume*>& list,
                                               const S_vector* from, const S_vector* dir,
                                               S_vector* out_point, S_vector* out_normal,
                                               uint32_t object_mask) {
  // The list takes the place of the grid, which need not exist here.
  if (!tree_) return nullptr;
  S_coll_query q;
  BeginQuery(q, from, dir, object_mask, 0);
  TestLineListVolumes(list, q);
  return static_cast<S_coll_volume*>(FinishQuery(q, out_point, out_normal));
}

int32_t C_collision_world::CollectObjectsOnLine(const S_vector* from, const S_vector* dir,
                                                std::vector<S_coll_volume*>& out,
                                                uint32_t object_mask) {
  // Cleared before any early return, so the caller never sees entries from an earlier call.
  // Results come in cell order, not by distance.
  out.clear();
  if (!grid_) return 0;
  S_coll_query q;
  BeginQuery(q, from, dir, object_mask, 0);
  int32_t c0, c1, r0, r1;
  if (!ReachRange(q.rect, c0, c1, r0, r1)) return 0;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_grid_cell* record =
          grid_->cells[static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(col)];
      if (!record || (reach_walk && !CellReaches(*grid_, col, row, q.rect))) continue;
      for (S_coll_volume* v : record->objects) {
        if ((v->kind_bits & q.object_mask) || !PassesCoarse(v, q) || IsIgnored(v)) continue;
        q.best = 1.0f;  // every crossed volume counts, not only the nearest
        bool crossed = false;
        switch (v->shape) {
          case kVolumeOrientedBox:
            // One matrix is enough, since no normal has to be carried back to the world.
            if (v->world_to_local) {
              S_coll_query local = LocalCopy(q, *v->world_to_local);
              crossed = TestSegmentBox(v->box_min, v->box_max, local);
            }
            break;
          case kVolumeBox: crossed = TestSegmentBox(v->box_min, v->box_max, q); break;
          case kVolumeCharacterSphere:
          case kVolumeSphere: crossed = LineSphere(v->centre, v->radius, q, v); break;
          default: break;
        }
        if (crossed) out.push_back(v);
      }
    }
  return static_cast<int32_t>(out.size());
}
