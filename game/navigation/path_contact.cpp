// C_collision_world::FirstPathContact: it needs nothing of the world's geometry.
#include <cfloat>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/navigation/path_contact.h"
#include "game/vehicle/sphere_contact.h"

float C_collision_world::FirstPathContact(const std::vector<S_timed_point>& a, float radius_a,
                                          const std::vector<S_timed_point>& b, float radius_b) {
  float best = FLT_MAX;
  if (a.size() < 2 || b.size() < 2) return best;
  size_t ia = 1, ib = 1;  // the ends of the current segments
  while (ia < a.size() && ib < b.size()) {
    const S_timed_point &a0 = a[ia - 1], &a1 = a[ia], &b0 = b[ib - 1], &b1 = b[ib];
    const float da = a1.time - a0.time, db = b1.time - b0.time;
    // A segment of no duration has no velocity: it is passed over.
    if (da != 0.0f && db != 0.0f) {
      const S_vector va((a1.x - a0.x) / da, (a1.y - a0.y) / da, (a1.z - a0.z) / da);
      const S_vector vb((b1.x - b0.x) / db, (b1.y - b0.y) / db, (b1.z - b0.z) / db);
      const S_vector pa = S_vector(a0.x, a0.y, a0.z) - va * a0.time;
      const S_vector pb = S_vector(b0.x, b0.y, b0.z) - vb * b0.time;
      const float t = PredictSphereContact(pa, va, radius_a, pb, vb, radius_b);
      if (t < a0.time || t < b0.time) {
        // before both segments: nothing
      } else if (t > a1.time || t > b1.time) {
        if (t > best) return best;
      } else {
        if (t >= best) return best;
        best = t;
      }
    }
    if (a1.time < b1.time)
      ++ia;
    else
      ++ib;
  }
  return best;
}
