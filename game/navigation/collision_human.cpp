// A human's body in collision: three stacked spheres moved together, the
// nearest contact of any of them deciding how far they go and along which
// plane the rest of the motion slides.
#include <cfloat>

#include "game/navigation/collision_world.h"

namespace {

// sweep(k, centre, motion, radius, out centre, out normal) runs sphere k's
// query and answers its element or null. full: TestHumanBody writes the
// contact normal, the elements per iteration and the iteration count.
template <class Sweep>
void* MoveBody(S_coll_body& body, int iterations, bool full, Sweep sweep) {
  S_vector motion = body.body_motion;
  S_vector centres[3] = {body.centres[0], body.centres[1], body.centres[2]};
  void* last = nullptr;
  int iteration = 0;
  for (;;) {
    float best = FLT_MAX;
    int chosen = -1;
    S_vector at[3], normals[3];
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

}  // namespace

void* C_collision_world::TestHumanBody(S_coll_body& body) {
  return MoveBody(body, kCollHumanBodyIterations, true,
                  [&](int k, const S_vector& centre, const S_vector& motion, float radius,
                      S_vector& at, S_vector& normal) {
                    // Only the lowest sphere pushes hanging chains.
                    const uint8_t was = chain_push;
                    if (k == 0) chain_push = 1;
                    void* e = TestSphere(centre, motion, radius, &at, &normal, body.object_mask,
                                         body.skip_flags);
                    chain_push = was;
                    return e;
                  });
}

void* C_collision_world::TestHumanVolume(S_coll_body& body,
                                         const std::vector<S_coll_volume*>& volumes) {
  return MoveBody(body, kCollHumanVolumeIterations, false,
                  [&](int, const S_vector& centre, const S_vector& motion, float radius,
                      S_vector& at, S_vector& normal) {
                    return TestSphereList(volumes, centre, motion, radius, &at, &normal,
                                          body.object_mask, body.skip_flags);
                  });
}
