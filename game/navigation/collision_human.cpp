// A human's body in collision: three stacked spheres moved together, the
// nearest contact of any of them deciding how far they go and along which
// plane the rest of the motion slides.
#include <algorithm>
#include <cfloat>

#include "game/navigation/collision_world.h"

namespace {

// begin(centres, motion) comes before each iteration's sweeps;
// sweep(k, centre, motion, radius, out centre, out normal) runs sphere k's
// query and answers its element or null. full: TestHumanBody writes the
// contact normal, the elements per iteration and the iteration count.
template <class Begin, class Sweep>
void* MoveBody(S_coll_body& body, int iterations, bool full, Begin begin, Sweep sweep) {
  S_vector motion = body.body_motion;
  S_vector centres[3] = {body.centres[0], body.centres[1], body.centres[2]};
  void* last = nullptr;
  int iteration = 0;
  for (;;) {
    float best = FLT_MAX;
    int chosen = -1;
    S_vector at[3], normals[3];
    begin(centres, motion);
    for (int k = 0; k < 3; ++k) {
      void* element = sweep(k, centres[k], motion, body.radii[k], at[k], normals[k]);
      if (!element) continue;
      // Ties keep the lower sphere.
      if (chosen >= 0 && !(g_coll_last_sq_dist < best)) continue;
      chosen = k;
      best = g_coll_last_sq_dist;
      last = element;
      body.contact_point = at[k] - normals[k] * body.radii[k];
      if (full) body.contact_normal = normals[k];
    }
    if (full) body.hit_elements[iteration] = last;

    S_vector step = motion;
    if (chosen >= 0) {
      const S_vector& x = at[chosen];
      const S_vector& n = normals[chosen];
      step = x - centres[chosen];
      // The rest projected onto the contact plane and lifted 0.01 off it.
      S_vector target = centres[chosen] + motion;
      const float nn = n.Dot(n);
      if (nn >= 1e-8f) target = target + n * (-(n.Dot(target) - n.Dot(x)) / nn);
      motion = (target - x) + n * 0.01f;
      // When the last sphere that hit began within reach of an edge, what
      // is left goes slower.
      if (g_coll_last_sq_dist < 0) motion = motion / 5.0f;
    }
    for (S_vector& c : centres) c += step;
    if (chosen < 0 || iteration + 1 >= iterations) break;
    ++iteration;
  }
  body.final_centre = centres[0];
  if (full) body.last_iteration = iteration;
  return last;
}

// Past what the first iteration's sweeps cover, the volumes gathered for
// them also serve the slides that follow while these stay within it.
constexpr float kBodyNearSlack = 0.5f;

}  // namespace

void* C_collision_world::TestHumanBody(S_coll_body& body) {
  // The three spheres share the motion, its direction and the volumes
  // around them; each sweep is still the one TestSphere would make.
  S_vector unit;
  near_valid_ = false;
  const bool objects = share_body_volumes && body.object_mask != kCollNoObjects && grid_;
  void* hit = MoveBody(
      body, kCollHumanBodyIterations, true,
      [&](const S_vector* centres, const S_vector& motion) {
        unit = motion;
        unit.Normalize();
        if (!objects) return;
        float rect[4] = {0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) {
          const S_vector& from = centres[k];
          const S_vector to = from + motion;
          const float r = body.radii[k];
          const float sphere[4] = {std::min(from.x, to.x) - r, std::min(from.z, to.z) - r,
                                   std::max(from.x, to.x) + r, std::max(from.z, to.z) + r};
          for (int i = 0; i < 4; ++i)
            if (k == 0 || (i < 2 ? sphere[i] < rect[i] : sphere[i] > rect[i])) rect[i] = sphere[i];
        }
        if (near_valid_ && rect[0] >= near_rect_[0] && rect[1] >= near_rect_[1] &&
            rect[2] <= near_rect_[2] && rect[3] <= near_rect_[3])
          return;
        const float wide[4] = {rect[0] - kBodyNearSlack, rect[1] - kBodyNearSlack,
                               rect[2] + kBodyNearSlack, rect[3] + kBodyNearSlack};
        near_valid_ = GatherNearVolumes(wide, body.object_mask);
      },
      [&](int k, const S_vector& centre, const S_vector& motion, float radius, S_vector& at,
          S_vector& normal) -> void* {
        if (!tree_) return nullptr;
        // Only the lowest sphere pushes hanging chains.
        const uint8_t was = chain_push;
        if (k == 0) chain_push = 1;
        void* e = nullptr;
        if (share_body_volumes) {
          S_coll_sphere_query q;
          q.Begin(centre, motion, radius, body.object_mask, body.skip_flags, &unit);
          e = SweepSphere(q, body.skip_flags, true, &at, &normal);
        } else {
          e = TestSphere(centre, motion, radius, &at, &normal, body.object_mask, body.skip_flags);
        }
        chain_push = was;
        return e;
      });
  near_valid_ = false;
  near_cells_.clear();
  near_volumes_.clear();
  return hit;
}

void* C_collision_world::TestHumanVolume(S_coll_body& body,
                                         const std::vector<S_coll_volume*>& volumes) {
  return MoveBody(body, kCollHumanVolumeIterations, false, [](const S_vector*, const S_vector&) {},
                  [&](int, const S_vector& centre, const S_vector& motion, float radius,
                      S_vector& at, S_vector& normal) {
                    return TestSphereList(volumes, centre, motion, radius, &at, &normal,
                                          body.object_mask, body.skip_flags);
                  });
}
