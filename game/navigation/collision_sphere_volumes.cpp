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

bool C_collision_world::SweepGridVolumes(S_coll_sphere_query& q) {
  if (!grid_) return false;
  const S_coll_grid& g = *grid_;
  const int32_t x0 = std::max(0, CollTruncIndex((q.min_x - g.origin_x) / g.cell_width - 1.0f));
  const int32_t x1 = std::min(static_cast<int32_t>(g.columns),
                              CollTruncIndex((q.max_x - g.origin_x) / g.cell_width + 2.0f));
  const int32_t z0 = std::max(0, CollTruncIndex((q.min_z - g.origin_z) / g.cell_depth - 1.0f));
  const int32_t z1 = std::min(static_cast<int32_t>(g.rows),
                              CollTruncIndex((q.max_z - g.origin_z) / g.cell_depth + 2.0f));
  if (x1 <= x0 || z1 <= z0) return false;
  const float rect[4] = {q.min_x, q.min_z, q.max_x, q.max_z};
  int32_t c0 = x0, c1 = x1, r0 = z0, r1 = z1;
  if (reach_walk && !NarrowToReach(g, rect, c0, c1, r0, r1)) return false;
  const float motion_sq = q.motion.Dot(q.motion);
  bool hit = false;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t col = c0; col < c1; ++col) {
      const S_coll_grid_cell* record =
          g.cells[static_cast<size_t>(row) * g.columns + static_cast<size_t>(col)];
      if (!record || (reach_walk && !CellReaches(g, col, row, rect))) continue;
      for (size_t i = 0; i < record->objects.size(); ++i) {
        S_coll_volume* v = record->objects[i];
        // The rectangle first: it turns most volumes of the cells away at less cost.
        const S_vector& c = v->centre;
        if (c.x + v->radius < q.min_x || c.x - v->radius > q.max_x || c.z + v->radius < q.min_z ||
            c.z - v->radius > q.max_z)
          continue;
        if ((v->kind_bits & q.object_mask) || IsIgnored(v)) continue;
        if (motion_sq >= 1e-8f) {
          const float off = std::sqrt((c - q.start).Cross(q.motion).LengthSquared() / motion_sq);
          if (off > q.radius + v->radius) continue;
        }
        hit |= SweepVolume(v, q, true);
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
