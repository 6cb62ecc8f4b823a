// The actor's obstacle tests: the sweep that computer drivers look ahead
// with, and the ground outline that path planning asks for.
#include <cmath>
#include <limits>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "platform/y3d_frame.h"

namespace {

// Outlines are the bounding box grown by this on the ground.
constexpr float kObstacleOutlineMargin = 0.2f;
// Frames whose Y axis keeps more than this upward are upright (under 45 degrees).
constexpr float kObstacleUprightY = 0.7071f;

}  // namespace

// Solves |m * f - d| = r_total as a quadratic in f. With s at the origin, m = (10, 0, 0), centre
// (6, 0, 0) and r_total 1: a = 100, b = -120, c = 35, disc = 400, so the roots are 0.7 and 0.5 and
// the entry is 0.5.
float SweepSphereFraction(const S_vector& s, const S_vector& m, float r_total,
                          const S_vector& centre) {
  const S_vector d = centre - s;
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  // Tested before the length of m, so that a motion of zero length still reports contact.
  if (dd <= r_total * r_total) return 0.0f;
  const float a = m.x * m.x + m.y * m.y + m.z * m.z;
  if (a <= 0.0f) return -1.0f;
  const float b = -2.0f * (d.x * m.x + d.y * m.y + d.z * m.z);
  const float c = dd - r_total * r_total;
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return -1.0f;
  const float root = std::sqrt(disc);
  const float f1 = (-b + root) / (2.0f * a);
  const float f2 = (-b - root) / (2.0f * a);
  // c is positive here, so both roots have the same sign: a sphere behind the start gives a
  // negative result, which callers read as no hit.
  return f1 < f2 ? f1 : f2;
}

bool C_actor::TestActors(const S_vector& start, const S_vector& motion, float r,
                         S_vector* out_point, C_actor** out_actor) {
  if (out_actor) *out_actor = nullptr;
  float best = std::numeric_limits<float>::max();
  C_actor* hit_actor = nullptr;
  bool hit = false;
  C_actor_world* world = ActorWorld();
  if (world && world->SweepObstacles(this, start, motion, r, &best, &hit_actor)) hit = true;
  C_actor* stand_in = world ? world->ObstacleStandIn() : nullptr;
  // The strict comparison below keeps the world's hit on a tie, and among tags the one later in
  // the list.
  for (size_t i = g_frame_tags.size(); i-- > 0;) {
    const S_frame_tag& tag = g_frame_tags[i];
    if (!tag.frame) continue;
    tag.frame->GetWorldMatrix();
    const float f = SweepSphereFraction(start, motion, r + tag.value, tag.frame->GetWorldPos());
    if (f >= 0.0f && f < best) {
      best = f;
      hit_actor = stand_in;
      hit = true;
    }
  }
  if (!hit) return false;
  if (out_actor) *out_actor = hit_actor;
  if (out_point) *out_point = start + motion * best;
  return true;
}

// Appends four points to out without emptying it; false adds none. The second parameter is not
// used.
bool C_actor::GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame*) {
  if (!frame) return false;
  const S_matrix& world = frame->GetWorldMatrix();
  frame->UpdateHRBoundVol();
  const S_y3d_box& box = frame->hr_box;
  const float g = kObstacleOutlineMargin;
  const S_vector lo{box.min.x - g, box.min.y - g, box.min.z - g};
  const S_vector hi{box.max.x + g, box.max.y + g, box.max.z + g};
  if (world.GetRow(1).y > kObstacleUprightY) {
    // A slight tilt shifts the top and bottom faces opposite ways over the ground, so the corners
    // are taken halfway between them.
    const float mid = (box.min.y + box.max.y) * 0.5f;
    const S_vector corners[4] = {
        {lo.x, mid, lo.z}, {hi.x, mid, lo.z}, {hi.x, mid, hi.z}, {lo.x, mid, hi.z}};
    for (const S_vector& c : corners) {
      const S_vector w = c * world;
      out.emplace_back(w.x, w.z);
    }
    return true;
  }
  S_vector corners[8];
  // Bits 0, 1 and 2 of i pick the high x, y and z side: i = 5 is hi.x, lo.y, hi.z.
  for (int32_t i = 0; i < 8; ++i)
    corners[i] =
        S_vector{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z} * world;
  // Scanning from corner 7 down, a tie keeps the corner met first.
  int32_t min_z = 7, max_z = 7, min_x = 7, max_x = 7;
  for (int32_t i = 6; i >= 0; --i) {
    if (corners[i].z < corners[min_z].z) min_z = i;
    if (corners[i].z > corners[max_z].z) max_z = i;
    if (corners[i].x < corners[min_x].x) min_x = i;
    if (corners[i].x > corners[max_x].x) max_x = i;
  }
  // Unlike the upright case this is no walk round the outline, and a corner that is extreme on
  // both axes is added twice.
  for (int32_t i : {min_z, max_z, min_x, max_x}) out.emplace_back(corners[i].x, corners[i].z);
  return true;
}
