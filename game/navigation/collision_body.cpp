// Queries that are neither lines nor sphere sweeps: a box body moved between
// two poses, the solids of a material range around a point, the solids of a
// frame.
#include <algorithm>
#include <cmath>

#include "game/navigation/collision_index.h"
#include "game/navigation/collision_world.h"

// The body of TestBody: the box enclosing both poses and the end pose's
// bounding sphere, with a probe point ahead of it.
struct C_collision_world::S_box_query {
  // Both poses widen this box, while the centre, radius and probe below come from the end pose
  // alone.
  S_vector box_min{0, 0, 0}, box_max{0, 0, 0};
  S_vector centre{0, 0, 0};
  S_vector probe{0, 0, 0};
  float radius = 0;
  float probe_radius_sq = 0;
  uint32_t object_mask = 0;
};

namespace {

// Static cells [c0, c1) x [r0, r1) under an x/z range, clamped to the tree.
void StaticRange(const S_coll_tree& t, float x0, float z0, float x1, float z1, int32_t& c0,
                 int32_t& c1, int32_t& r0, int32_t& r1) {
  // The upper bounds are exclusive: edges falling in columns 1 and 3 give c0 = 1 and c1 = 4. A
  // range past the high edge leaves c0 at or above c1, so the callers' loops do not run.
  const float ix = 1.0f / t.cell_x, iz = 1.0f / t.cell_z;
  c0 = std::max(0, CollTruncIndex((x0 - t.min_x) * ix));
  c1 = std::min(t.nx, CollTruncIndex((x1 - t.min_x) * ix) + 1);
  r0 = std::max(0, CollTruncIndex((z0 - t.min_z) * iz));
  r1 = std::min(t.nz, CollTruncIndex((z1 - t.min_z) * iz) + 1);
}

bool Overlap(const S_vector& a_min, const S_vector& a_max, const S_vector& b_min,
             const S_vector& b_max) {
  // Strict comparisons mean that boxes which merely share a face do not overlap.
  return a_min.x < b_max.x && a_max.x > b_min.x && a_min.y < b_max.y && a_max.y > b_min.y &&
         a_min.z < b_max.z && a_max.z > b_min.z;
}

S_vector Min(const S_vector& a, const S_vector& b) {
  return S_vector(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
S_vector Max(const S_vector& a, const S_vector& b) {
  return S_vector(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// A solid's bounding sphere for gathering; false for kinds that never qualify.
bool ElementSphere(const S_coll_element* e, S_vector& centre, float& radius) {
  // Bit 0x20 is masked out of the low byte, so it has no effect on which kind is chosen.
  switch (static_cast<uint8_t>(e->flags & 0xdf)) {
    case 0x80: {
      const auto* o = static_cast<const S_coll_obox*>(e);
      centre = ((o->local_min + o->local_max) * 0.5f) * o->local_to_world;
      // Half the local diagonal serves as the world radius, which holds as long as local_to_world
      // carries no scale.
      radius = (o->local_max - o->local_min).Length() * 0.5f;
      return true;
    }
    case 0x81: {
      const auto* b = static_cast<const S_coll_box*>(e);
      centre = (b->min + b->max) * 0.5f;
      radius = (b->max - b->min).Length() * 0.5f;
      return true;
    }
    case 0x83: {
      const auto* r = static_cast<const S_coll_rect*>(e);
      centre = ((r->local_min + r->local_max) * 0.5f) * r->local_to_world;
      radius = (r->local_max - r->local_min).Length() * 0.5f;
      return true;
    }
    // Spheres (0x82) and cylinders (0x84) end here, so GatherElementsInSphere does not return
    // them.
    default: return false;
  }
}

}  // namespace

// Tests the moving objects first, since a hit there spares the walk over the static cells. It
// reports only whether something was hit, not what or where.
bool C_collision_world::TestBody(float min_x, float min_y, float min_z, float max_x, float max_y,
                                 float max_z, const S_matrix* start, const S_matrix* end,
                                 const S_vector*, const S_vector*, const S_vector* direction,
                                 uint32_t object_mask, int32_t static_switch) {
  if (!tree_ || !start || !end || !direction) return false;
  S_box_query q;
  S_vector corner{0, 0, 0};
  bool first = true;
  // The loop order matters: the corner left over at the end is used below for the radius and the
  // probe distance. The first corner seeds the box, so the zero defaults do not stretch it to the
  // origin.
  for (const S_matrix* pose : {start, end})
    for (float x : {max_x, min_x})
      for (float y : {max_y, min_y})
        for (float z : {min_z, max_z}) {
          corner = S_vector(x, y, z) * *pose;
          q.box_min = first ? corner : Min(q.box_min, corner);
          q.box_max = first ? corner : Max(q.box_max, corner);
          first = false;
        }
  // The last corner taken is (min x, min y, max z) at the end pose.
  q.centre =
      S_vector((min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f, (min_z + max_z) * 0.5f) * *end;
  // This is half the box diagonal when the pose has no scale: a 2 x 2 x 1 body gives sqrt(1 + 1 +
  // 0.25) = 1.5.
  q.radius = (q.centre - corner).Length();
  q.probe = q.centre + *direction * 20.0f;
  // For that body at the origin, facing +z, the probe is at z = 20 and the corner at (-1, -1,
  // 0.5), so the value is 1 + 1 + 19.5 * 19.5 = 382.25. TestBoxCell compares squared plane
  // distances with it.
  q.probe_radius_sq = (q.probe - corner).LengthSquared();
  q.object_mask = object_mask;

  if (object_mask != kCollNoObjects && grid_ && TestBoxObjects(q)) return true;
  // A static_switch of -1 limits the query to moving objects.
  if (static_switch == -1) return false;
  const S_coll_tree& t = *tree_;
  int32_t c0, c1, r0, r1;
  StaticRange(t, q.box_min.x, q.box_min.z, q.box_max.x, q.box_max.z, c0, c1, r0, r1);
  bool hit = false;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_cell& cell = t.cells[static_cast<size_t>(row) * t.nx + col];
      // A cell whose top is not above the bottom of the box cannot hold anything the body reaches.
      if (cell.top > q.box_min.y && TestBoxCell(cell, q)) hit = true;
    }
  return hit;
}

bool C_collision_world::TestBoxObjects(const S_box_query& q) {
  const float rect[4] = {q.box_min.x, q.box_min.z, q.box_max.x, q.box_max.z};
  int32_t c0, c1, r0, r1;
  if (!GridRange(rect, c0, c1, r0, r1)) return false;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_grid_cell* record =
          grid_->cells[static_cast<size_t>(row) * grid_->columns + static_cast<size_t>(col)];
      // Records are made on demand, so a cell that nothing has been filed in has none.
      if (!record) continue;
      for (const S_coll_volume* v : record->objects) {
        // The mask excludes: a volume sharing any bit with it is passed over, as are those on the
        // ignore list.
        if ((v->kind_bits & q.object_mask) || IsIgnored(v)) continue;
        switch (v->shape) {
          case kVolumeBox:
            // Touching counts as a hit here, unlike in Overlap for static boxes.
            if (v->box_min.x <= q.box_max.x && v->box_max.x >= q.box_min.x &&
                v->box_min.y <= q.box_max.y && v->box_max.y >= q.box_min.y &&
                v->box_min.z <= q.box_max.z && v->box_max.z >= q.box_min.z)
              return true;
            break;
          // An oriented box is tested by its bounding sphere against the body's sphere, so a near
          // miss at its sides can still count as a hit.
          case kVolumeOrientedBox:
          case kVolumeCharacterSphere:
          case kVolumeSphere: {
            const float reach = v->radius + q.radius;
            if ((q.centre - v->centre).LengthSquared() <= reach * reach) return true;
            break;
          }
          default: break;
        }
      }
    }
  return false;
}

// Relies on the order of the cell's refs. Solids have to come before the triangles, and the
// triangles have to be sorted by the x of their vertex a, or the early return below would drop
// elements that still matter.
bool C_collision_world::TestBoxCell(const S_coll_cell& cell, const S_box_query& q) const {
  for (uint32_t i = 0; i < cell.count; ++i) {
    const S_coll_element* e = cell.refs[i];
    if (e->IsSolid()) {
      if (e->flags & kCollElementDisabled) continue;
      if (TestBoxElement(e, q)) return true;
      continue;
    }
    const auto* tri = static_cast<const S_coll_triangle*>(e);
    const S_vector& A = *tri->a;
    const S_vector& B = *tri->b;
    const S_vector& C = *tri->c;
    // Comparing only C and A is enough if each triangle stores its vertices by rising x, with a
    // lowest and c highest.
    if (C.x < q.box_min.x) continue;
    if (A.x > q.box_max.x) return false;
    if (std::min(A.y, std::min(B.y, C.y)) > q.box_max.y ||
        std::max(A.y, std::max(B.y, C.y)) < q.box_min.y)
      continue;
    if (std::min(A.z, std::min(B.z, C.z)) > q.box_max.z ||
        std::max(A.z, std::max(B.z, C.z)) < q.box_min.z)
      continue;
    // With a unit normal, s is the distance from the probe to the triangle's plane. In the example
    // of 382.25, a plane facing z at z = 0.5 gives 19.5 squared = 380.25 and hits, while one at z
    // = 0.4 gives 384.16 and does not.
    const float s = (q.probe - A).Dot(tri->normal);
    if (s * s <= q.probe_radius_sq) return true;
  }
  return false;
}

// Boxes are compared with the box around both poses. The other kinds are compared with the end
// pose's sphere, so they do not register a body that only passes them on the way.
bool C_collision_world::TestBoxElement(const S_coll_element* e, const S_box_query& q) const {
  switch (static_cast<uint8_t>(e->flags & 0xdf)) {
    case 0x80: {
      const auto* o = static_cast<const S_coll_obox*>(e);
      return Overlap(o->world_min, o->world_max, q.box_min, q.box_max);
    }
    case 0x81: {
      const auto* b = static_cast<const S_coll_box*>(e);
      return Overlap(b->min, b->max, q.box_min, q.box_max);
    }
    case 0x82: {
      const auto* s = static_cast<const S_coll_sphere*>(e);
      const float reach = s->radius + q.radius;
      return (q.centre - s->centre).LengthSquared() < reach * reach;
    }
    case 0x83: {
      const auto* r = static_cast<const S_coll_rect*>(e);
      // In local space the rectangle lies in the plane y = 0. With a span of 0 to 4 in x and z and
      // a radius of 1.5, a centre at (5, 1, 2) hits, because 5 - 1.5 is below 4 and 1 - 1.5 is
      // below 0.
      const S_vector p = q.centre * r->world_to_local;
      return p.x + q.radius > r->local_min.x && p.x - q.radius < r->local_max.x &&
             p.z + q.radius > r->local_min.z && p.z - q.radius < r->local_max.z &&
             p.y + q.radius > 0 && p.y - q.radius < 0;
    }
    case 0x84: {
      const auto* c = static_cast<const S_coll_cylinder*>(e);
      // Only x and z are compared, so height plays no part in this test.
      const float dx = q.centre.x - c->x, dz = q.centre.z - c->z;
      const float reach = c->radius + q.radius;
      return dx * dx + dz * dz < reach * reach;
    }
    default: return false;
  }
}

void C_collision_world::GatherElementsInSphere(const S_vector* centre, float radius,
                                               uint32_t material_lo, uint32_t material_hi,
                                               std::vector<S_coll_element*>& out) {
  out.clear();
  if (!tree_ || !centre) return;
  const S_coll_tree& t = *tree_;
  const S_vector& c = *centre;
  // The material sits above the low 24 bits of flags, so a range test on the whole value ignores
  // the bits below. Materials 2 to 3 become 0x02000000 to 0x03ffffff, both ends included. Widening
  // to 64 bits first keeps large materials from overflowing the shift.
  const uint64_t lo = static_cast<uint64_t>(material_lo) << 24;
  const uint64_t hi = (static_cast<uint64_t>(material_hi) << 24) + 0xffffff;
  int32_t c0, c1, r0, r1;
  StaticRange(t, c.x - radius, c.z - radius, c.x + radius, c.z + radius, c0, c1, r0, r1);
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_cell& cell = t.cells[static_cast<size_t>(row) * t.nx + col];
      if (c.y - radius > cell.top) continue;
      for (uint32_t i = 0; i < cell.count; ++i) {
        S_coll_element* e = cell.refs[i];
        // Triangles are not solids and are left out even when their material is in range.
        if (!e->IsSolid() || (e->flags & kCollElementDisabled) || e->flags < lo || e->flags > hi)
          continue;
        S_vector ec;
        float er;
        if (!ElementSphere(e, ec, er)) continue;
        const float reach = er + radius;
        if ((c - ec).LengthSquared() > reach * reach) continue;
        // An element can be referenced by several cells, so it is added only if not already in the
        // list. The search is linear, and its cost grows with the number found.
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
      }
    }
}

int32_t C_collision_world::GetFrameElements(Y3D_frame* frame, std::vector<S_coll_element*>& out) {
  // Without a tree, out keeps its old contents, so callers have to go by the returned count.
  if (!tree_) return 0;
  out.clear();
  S_coll_tree& t = *tree_;
  // The pointers lead into the tree's own arrays and hold only while those arrays stay in place.
  // Scanning the arrays instead of the cells yields each element once, disabled ones included.
  auto take = [&](auto& section) {
    for (auto& e : section)
      if (e.frame == frame) out.push_back(&e);
  };
  take(t.oboxes);
  take(t.boxes);
  take(t.spheres);
  take(t.rects);
  take(t.cylinders);
  return static_cast<int32_t>(out.size());
}
