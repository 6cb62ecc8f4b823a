// A sweeping sphere against moving volumes: those filed in the grid around
// the sweep, or those of a list the caller holds. Character spheres push a
// mover aside and never hold it up; hanging chains are pushed, never hit.
#include <algorithm>
#include <cmath>

#include "game/framework/actor.h"
#include "game/navigation/collision_index.h"
#include "game/navigation/collision_world.h"
#include "game/objects/hanging_chain.h"

namespace {

// Travel t along dir at which the sphere first touches a sphere of radius
// reach - q.radius around c, when that is before the best hit; with
// need_ahead a centre behind the start is never met.
bool SphereTravel(const S_vector& c, float reach, const S_coll_sphere_query& q, bool need_ahead,
                  float& t) {
  const S_vector w = c - q.start;
  const float b = w.Dot(q.dir);
  if (need_ahead && b <= 0) return false;
  const float disc = reach * reach - (w.Dot(w) - b * b);
  if (disc < 0) return false;
  t = b - std::sqrt(disc);
  if (t < -q.radius) return false;
  return t * t < q.best_sq;
}

// The same against a vertical cylinder, worked in the horizontal plane.
bool CylinderTravel(const S_vector& c, float reach, const S_coll_sphere_query& q, bool need_ahead,
                    float& t) {
  const S_vector& D = q.dir;
  const float h = S_vector(D.x, 0, D.z).Length();
  if (std::fabs(h) < 1e-8f) return false;  // vertical motion passes along it
  const float k = 1.0f / h;
  const float wx = c.x - q.start.x, wz = c.z - q.start.z;
  const float b = (wx * D.x + wz * D.z) * k;
  if (need_ahead && b <= 0) return false;
  const float disc = reach * reach - ((wx * wx + wz * wz) - b * b);
  if (disc <= 0) return false;
  t = (b - std::sqrt(disc)) * k;
  if (t < -q.radius) return false;
  return t * t < q.best_sq;
}

void Record(S_coll_sphere_query& q, float t, const S_vector& contact_vec, S_coll_volume* v) {
  q.contact_vec = contact_vec;
  q.best_sq = t * t;
  q.element = v;
}

// A character sphere touched at travel t: the contact vector loses any
// downward part, so a character never pushes a mover up. Landing straight on
// top leaves a zero vector, which the query's normalisation turns into a
// plane the fall stops on.
void RecordCharacter(S_coll_sphere_query& q, float t, const S_vector& centre, S_coll_volume* v) {
  const S_vector at = q.start + q.dir * t;
  S_vector vec = centre - at;
  if (vec.y < 0) vec.y = 0;
  q.contact_centre = at;
  Record(q, t, vec, v);
}

// A box volume swept in its own space; scale is the uniform scale of
// world_to_local for a scaled box (the radius and the best travel go into
// box space with it), 0 for a rigid one.
bool SweepLocalBox(S_coll_volume* v, S_coll_sphere_query& q, float scale) {
  S_coll_sphere_query local = q.InSpace(*v->world_to_local);
  if (scale > 0) {
    local.radius *= scale;
    if (local.best_sq > 0) local.best_sq *= scale * scale;
  }
  if (!C_collision_world::SweepBox(v->box_min, v->box_max, local)) return false;
  q.contact_centre = local.contact_centre * *v->local_to_world;
  if (scale > 0) {
    q.best_sq = local.best_sq > 0 ? local.best_sq / (scale * scale) : local.best_sq;
    q.contact_vec = local.contact_vec.RotateByNormMatrix(*v->local_to_world);
  } else {
    q.best_sq = local.best_sq;
    q.contact_vec = local.contact_vec.RotateByMatrix(*v->local_to_world);
  }
  q.element = v;
  return true;
}

}  // namespace

bool C_collision_world::SweepVolume(S_coll_volume* v, S_coll_sphere_query& q, bool grid_walk) {
  float t = 0;
  switch (v->shape) {
    case kVolumeOrientedBox:
      if (!v->world_to_local || !v->local_to_world) return false;
      return SweepLocalBox(v, q, 0);
    case kVolumeBox:
      if (!SweepBox(v->box_min, v->box_max, q)) return false;
      q.element = v;
      return true;
    case kVolumeCharacterSphere: {
      const float reach = q.radius + v->radius;
      if (grid_walk) {
        const S_vector w = v->centre - q.start;
        if (w.Dot(q.dir) <= 0) return false;
        const float h = S_vector(w.x, 0, w.z).Length();
        if (w.Dot(w) < reach * reach && h >= 1e-8f) {
          // Overlapping at the start: out sideways to touching distance, at
          // the mover's own height, whatever was found before.
          q.contact_centre =
              S_vector(v->centre.x - w.x * reach / h, q.start.y, v->centre.z - w.z * reach / h);
          q.contact_vec = S_vector(w.x, 0.01f, w.z);
          q.best_sq = 0;
          q.element = v;
          return true;
        }
      }
      if (!SphereTravel(v->centre, reach, q, grid_walk, t)) return false;
      RecordCharacter(q, t, v->centre, v);
      return true;
    }
    case kVolumeSphere:
      if (!SphereTravel(v->centre, q.radius + v->radius, q, grid_walk, t)) return false;
      q.contact_centre = q.start + q.dir * t;
      Record(q, t, v->centre - q.contact_centre, v);
      return true;
    case kVolumeCylinder:
    case kVolumeListCylinder: {
      if (grid_walk != (v->shape == kVolumeCylinder)) return false;
      if (!CylinderTravel(v->centre, q.radius + v->cylinder_radius, q, grid_walk, t)) return false;
      q.contact_centre = q.start + q.dir * t;
      Record(q, t, S_vector(v->centre.x - q.contact_centre.x, 0, v->centre.z - q.contact_centre.z),
             v);
      return true;
    }
    case kVolumeScaledBox: {
      if (!grid_walk || !v->world_to_local || !v->local_to_world) return false;
      const float scale = v->world_to_local->GetUScale();
      if (!(scale > 0)) return false;
      return SweepLocalBox(v, q, scale);
    }
    case kVolumeChainPusher:
      if (grid_walk && chain_push && v->owner && v->owner->type == kActorHangingChain)
        static_cast<C_hanging_chain*>(v->owner)->Push(v, q);
      return false;
    default: return false;
  }
}

bool C_collision_world::SphereRange(const float rect[4], int32_t& c0, int32_t& c1, int32_t& r0,
                                    int32_t& r1) const {
  const S_coll_grid& g = *grid_;
  c0 = std::max(0, CollTruncIndex((rect[0] - g.origin_x) / g.cell_width - 1.0f));
  c1 = std::min(static_cast<int32_t>(g.columns),
                CollTruncIndex((rect[2] - g.origin_x) / g.cell_width + 2.0f));
  r0 = std::max(0, CollTruncIndex((rect[1] - g.origin_z) / g.cell_depth - 1.0f));
  r1 = std::min(static_cast<int32_t>(g.rows),
                CollTruncIndex((rect[3] - g.origin_z) / g.cell_depth + 2.0f));
  if (c1 <= c0 || r1 <= r0) return false;
  return !reach_walk || NarrowToReach(g, rect, c0, c1, r0, r1);
}

bool C_collision_world::SweepAlongside(S_coll_volume* v, S_coll_sphere_query& q, float motion_sq) {
  if (motion_sq >= 1e-8f) {
    const float off = std::sqrt((v->centre - q.start).Cross(q.motion).LengthSquared() / motion_sq);
    if (off > q.radius + v->radius) return false;
  }
  return SweepVolume(v, q, true);
}

bool C_collision_world::SweepGridVolumes(S_coll_sphere_query& q) {
  if (!grid_) return false;
  const S_coll_grid& g = *grid_;
  const float rect[4] = {q.min_x, q.min_z, q.max_x, q.max_z};
  int32_t c0, c1, r0, r1;
  if (!SphereRange(rect, c0, c1, r0, r1)) return false;
  const float motion_sq = q.motion.Dot(q.motion);
  bool hit = false;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_grid_cell* record =
          g.cells[static_cast<size_t>(row) * g.columns + static_cast<size_t>(col)];
      if (!record || (reach_walk && !CellReaches(g, col, row, rect))) continue;
      for (size_t i = 0; i < record->objects.size(); ++i) {
        S_coll_volume* v = record->objects[i];
        if (!VolumeMeetsRect(v, rect)) continue;
        if ((v->kind_bits & q.object_mask) || IsIgnored(v)) continue;
        hit |= SweepAlongside(v, q, motion_sq);
      }
    }
  return hit;
}

bool C_collision_world::GatherNearVolumes(const float rect[4], uint32_t object_mask) {
  near_cells_.clear();
  near_volumes_.clear();
  near_mask_ = object_mask;
  std::copy(rect, rect + 4, near_rect_);
  if (!grid_) return false;
  const S_coll_grid& g = *grid_;
  int32_t c0, c1, r0, r1;
  if (!SphereRange(rect, c0, c1, r0, r1)) return true;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_grid_cell* record =
          g.cells[static_cast<size_t>(row) * g.columns + static_cast<size_t>(col)];
      if (!record || (reach_walk && !CellReaches(g, col, row, rect))) continue;
      const auto first = static_cast<uint32_t>(near_volumes_.size());
      for (S_coll_volume* v : record->objects) {
        if (!VolumeMeetsRect(v, rect) || (v->kind_bits & object_mask) || IsIgnored(v)) continue;
        if (v->shape == kVolumeChainPusher) return false;
        near_volumes_.push_back(v);
      }
      const auto count = static_cast<uint32_t>(near_volumes_.size()) - first;
      if (count) near_cells_.push_back({col, row, first, count});
    }
  return true;
}

bool C_collision_world::SweepNearVolumes(S_coll_sphere_query& q) {
  const float rect[4] = {q.min_x, q.min_z, q.max_x, q.max_z};
  // Every test of the walk is narrower for a smaller rectangle, so what the
  // gathering turned away this sweep would turn away too.
  if (!near_valid_ || q.object_mask != near_mask_ ||
      !(rect[0] >= near_rect_[0] && rect[1] >= near_rect_[1] && rect[2] <= near_rect_[2] &&
        rect[3] <= near_rect_[3]))
    return SweepGridVolumes(q);
  if (near_cells_.empty()) return false;
  const S_coll_grid& g = *grid_;
  int32_t c0, c1, r0, r1;
  if (!SphereRange(rect, c0, c1, r0, r1)) return false;
  const float motion_sq = q.motion.Dot(q.motion);
  bool hit = false;
  for (const S_near_cell& cell : near_cells_) {
    if (cell.column < c0 || cell.column >= c1 || cell.row < r0 || cell.row >= r1) continue;
    if (reach_walk && !CellReaches(g, cell.column, cell.row, rect)) continue;
    for (uint32_t i = cell.first; i < cell.first + cell.count; ++i) {
      S_coll_volume* v = near_volumes_[i];
      if (VolumeMeetsRect(v, rect)) hit |= SweepAlongside(v, q, motion_sq);
    }
  }
  return hit;
}

bool C_collision_world::SweepListVolumes(const std::vector<S_coll_volume*>& list,
                                         S_coll_sphere_query& q) {
  bool hit = false;
  for (S_coll_volume* v : list) {
    if (!v || IsIgnored(v) || (v->kind_bits & q.object_mask)) continue;
    hit |= SweepVolume(v, q, false);
  }
  return hit;
}
