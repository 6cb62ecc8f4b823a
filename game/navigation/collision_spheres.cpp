// Sphere sweeps: the first contact of a moving sphere with the volumes of the
// grid and the static cells, the same against a caller's volume list, and the
// slide move that follows the surfaces it meets.
#include <algorithm>
#include <cmath>

#include "game/navigation/collision_index.h"
#include "game/navigation/collision_world.h"

// Carries one query through a sweep: each contact found updates its best squared travel, and the
// caller gets back the element, the sphere's centre at the contact and a normal facing the sphere.
// TestSphere tries volumes first and static cells second, while TestSphereList tries just the
// caller's list and needs neither grid nor tree. MoveSphere repeats TestSphere, bending what is
// left of the motion along each plane it meets. A hit writes g_coll_last_sq_dist; a miss leaves it
// and the output pointers as they were.
float g_coll_last_sq_dist = 0.0f;

void S_coll_sphere_query::Begin(const S_vector& from, const S_vector& move, float r,
                                uint32_t objects, uint32_t skip, const S_vector* unit) {
  start = from;
  radius = r;
  skip_flags = skip | kCollElementDisabled;
  object_mask = objects;
  element = nullptr;
  // Comes last, because SetMotion builds the rectangle from start and radius.
  SetMotion(move, from + move, unit);
}

void S_coll_sphere_query::SetMotion(const S_vector& move, const S_vector& to,
                                    const S_vector* unit) {
  motion = move;
  end = to;
  if (unit) {
    dir = *unit;
  } else {
    dir = motion;
    dir.Normalize();
  }
  min_x = std::min(start.x, end.x) - radius;
  min_z = std::min(start.z, end.z) - radius;
  max_x = std::max(start.x, end.x) + radius;
  max_z = std::max(start.z, end.z) + radius;
  // A contact must lie at a squared travel below this, so the full motion is the first limit.
  best_sq = motion.Dot(motion);
}

// Takes motion from the two transformed ends, so the matrix's translation cancels out. Radius,
// best_sq and the rectangle are copied unchanged; under a scaling matrix the caller must scale
// radius and best_sq itself.
S_coll_sphere_query S_coll_sphere_query::InSpace(const S_matrix& world_to_local) const {
  S_coll_sphere_query local = *this;
  local.start *= world_to_local;
  local.end *= world_to_local;
  local.motion = local.end - local.start;
  local.dir = local.motion;
  local.dir.Normalize();
  return local;
}

void* C_collision_world::TestSphere(const S_vector& start, const S_vector& motion, float radius,
                                    S_vector* out_centre, S_vector* out_normal,
                                    uint32_t object_mask, uint32_t skip_flags) {
  if (!tree_) return nullptr;
  S_coll_sphere_query q;
  q.Begin(start, motion, radius, object_mask, skip_flags);
  return SweepSphere(q, skip_flags, false, out_centre, out_normal);
}

void* C_collision_world::SweepSphere(S_coll_sphere_query& q, uint32_t skip_flags, bool near,
                                     S_vector* out_centre, S_vector* out_normal) {
  bool hit = false;
  // A volume met first shortens the sweep, so the static walk looks only as
  // far as that contact (backwards after a push-out at the start).
  if (q.object_mask != kCollNoObjects && grid_ &&
      (near ? SweepNearVolumes(q) : SweepGridVolumes(q))) {
    void* volume = q.element;
    q.SetMotion(q.contact_centre - q.start, q.contact_centre);
    q.element = volume;
    hit = true;
  }

  // Tests the caller's own value, since q.skip_flags has kCollElementDisabled mixed in and might
  // not compare equal.
  if (skip_flags != kCollNoStatic) {
    const S_coll_tree& t = *tree_;
    const float low = std::min(q.start.y, q.end.y) - q.radius;
    const float ix = 1.0f / t.cell_x, iz = 1.0f / t.cell_z;
    const int32_t x0 = std::max(0, CollTruncIndex((q.min_x - t.min_x) * ix));
    // The upper bound is exclusive, hence the added 1: with min_x 0 and cells 10 wide, a rectangle
    // from 12 to 27 gives x0 = 1 and x1 = 3, so columns 1 and 2 are walked.
    const int32_t x1 = std::min(t.nx, CollTruncIndex((q.max_x - t.min_x) * ix + 1.0f));
    const int32_t z0 = std::max(0, CollTruncIndex((q.min_z - t.min_z) * iz));
    const int32_t z1 = std::min(t.nz, CollTruncIndex((q.max_z - t.min_z) * iz + 1.0f));
    for (int32_t row = z0; row < z1; ++row)
      for (int32_t col = x0; col < x1; ++col) {
        const S_coll_cell& cell = t.cells[static_cast<size_t>(row) * t.nx + col];
        if (cell.top < low) continue;
        // Ends up as the last cell swept, which need not be the one that gave the hit.
        last_cell_ = &cell;
        last_cell_x_ = col;
        last_cell_z_ = row;
        hit |= SweepCell(cell, q);
      }
  }

  if (!hit) return nullptr;
  g_coll_last_sq_dist = q.best_sq;
  q.contact_vec.Normalize();
  if (out_centre) *out_centre = q.contact_centre;
  // contact_vec points from the sphere towards what it touched, so it is negated to face the
  // sphere.
  if (out_normal) *out_normal = -q.contact_vec;
  return q.element;
}

// Relies on each triangle having its lowest x in a and its highest in c, and on refs being sorted
// by a's x; otherwise the early skip and the break would lose contacts.
bool C_collision_world::SweepCell(const S_coll_cell& cell, S_coll_sphere_query& q) {
  bool hit = false;
  for (uint32_t i = 0; i < cell.count; ++i) {
    S_coll_element* e = cell.refs[i];
    const uint32_t flags = e->flags;
    if (flags & q.skip_flags) continue;
    // Must precede the cast below: only elements with neither of these bits are treated as
    // triangles.
    if (flags & 0xa0) {
      hit |= SweepElement(e, q);
      continue;
    }
    auto* tri = static_cast<S_coll_triangle*>(e);
    const S_vector& A = *tri->a;
    const S_vector& B = *tri->b;
    const S_vector& C = *tri->c;
    if (C.x < q.min_x) continue;
    if (A.x > q.max_x) break;  // the rest of the cell lies further along x
    // The corners have no set order in z, so all three are compared.
    if (std::min(A.z, std::min(B.z, C.z)) > q.max_z || std::max(A.z, std::max(B.z, C.z)) < q.min_z)
      continue;
    hit |= SweepTriangle(tri, q);
  }
  return hit;
}

// Sweeps with grid_walk off, so list cylinders count here while grid cylinders, scaled boxes and
// chain pushers give no hit, and spheres behind the start are not ruled out for that alone.
void* C_collision_world::TestSphereList(const std::vector<S_coll_volume*>& volumes,
                                        const S_vector& start, const S_vector& motion, float radius,
                                        S_vector* out_centre, S_vector* out_normal,
                                        uint32_t object_mask, uint32_t skip_flags) {
  S_coll_sphere_query q;
  q.Begin(start, motion, radius, object_mask, skip_flags);
  if (!SweepListVolumes(volumes, q)) return nullptr;
  g_coll_last_sq_dist = q.best_sq;
  q.contact_vec.Normalize();
  if (out_centre) *out_centre = q.contact_centre;
  if (out_normal) *out_normal = -q.contact_vec;
  last_list_contact_ = q.contact_centre;
  // Runs after the outputs are written and sees the normalised contact_vec; the query is a local,
  // so the callback must not keep its address.
  if (hit_callback && CollHitIsVolume(q.element))
    hit_callback(static_cast<S_coll_volume*>(q.element), &q);
  return q.element;
}

void* C_collision_world::MoveSphere(const S_vector& start, const S_vector& motion, float radius,
                                    S_vector& out_pos, S_vector* out_normal, uint32_t object_mask,
                                    uint32_t skip_flags) {
  // Lifts the sphere off the floor it rests on, then aims 0.01 below the goal so that the floor is
  // still met: at height 5 with no motion, it sweeps from 5.01 to 4.99.
  S_vector pos = start + S_vector(0, 0.01f, 0);
  S_vector rest = motion - S_vector(0, 0.02f, 0);
  S_vector normal(0, 1, 0);
  void* last = nullptr;
  slide_contact_count_ = 0;
  while (slide_contact_count_ < kCollMaxSlideContacts) {
    S_vector centre, n;
    void* element = TestSphere(pos, rest, radius, &centre, &n, object_mask, skip_flags);
    if (!element) break;
    last = element;
    normal = n;
    // The plane passes through the sphere's centre at the contact, not the touched point, so the
    // radius needs no further allowance.
    const float d = -n.Dot(centre);
    // What is left of the motion, projected onto the contact plane.
    S_vector target = pos + rest;
    const float nn = n.Dot(n);
    // With n = (0, 1, 0) and centre height 1, d is -1; a target at height 0.5 is 0.5 below the
    // plane and is raised to 1, keeping its x and z.
    if (nn >= 1e-8f) target = target + n * (-(n.Dot(target) + d) / nn);
    pos = centre;
    rest = target - centre;
    // The slide stops just short of every earlier contact plane it would cross.
    for (uint32_t i = 0; i < slide_contact_count_; ++i) {
      const S_coll_contact& c = slide_contacts_[i];
      const float along = rest.Dot(c.normal);
      if (std::fabs(along) < 1e-8f) continue;
      // Fraction of the remaining slide at which the earlier plane is reached; at u = 0.5 the
      // slide is cut to 0.475 of its length.
      const float u = -(c.normal.Dot(pos) + c.plane_d) / along;
      if (0 < u && u < 1) rest = rest * (u * 0.95f);
    }
    // Stored only after the loop above, so the slide is not checked against the plane it already
    // lies in.
    S_coll_contact& c = slide_contacts_[slide_contact_count_++];
    c.normal = n;
    c.plane_d = d;
    c.centre = centre;
    c.volume = CollHitIsVolume(element) ? static_cast<S_coll_volume*>(element) : nullptr;
  }
  // After the last contact allowed the sphere stays there: the slide left
  // over was never tested, and in a sharp corner it would end in a wall.
  out_pos = slide_contact_count_ == kCollMaxSlideContacts ? pos : pos + rest;
  // Without any contact this is still straight up and the return value is null.
  if (out_normal) *out_normal = normal;
  return last;
}
