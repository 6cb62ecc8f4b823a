// The limb set of a person and the ray test against its segments.
#include "game/human/body_limbs.h"

#include <cmath>

#include "platform/y3d_frame.h"

namespace {

// The position of a name here is its slot in joints[], and the segment table refers to joints by
// that number, so reordering one table means renumbering the other.
const char* const kBodyLimbJointNames[S_body_limbs::kJointCount] = {
    "r_hand", "r_elbow", "r_arm",  "r_foot",  "r_shin", "r_thigh", "l_hand", "l_elbow",
    "l_arm",  "l_foot",  "l_shin", "l_thigh", "base",   "back1",   "back3",  "neck"};

// start and end are fractions of the way from joint_a to joint_b. The first row, -0.5 to 1.2 from
// r_hand to r_elbow, begins half a length beyond the hand and ends a fifth past the elbow.
const S_limb_segment kBodyLimbSegments[S_body_limbs::kSegmentCount] = {
    {0, 1, -0.5f, 1.2f, 0.06f, kPartRightArm}, {6, 7, -0.5f, 1.2f, 0.06f, kPartLeftArm},
    {1, 2, 0.0f, 1.3f, 0.08f, kPartRightArm},  {7, 8, 0.0f, 1.3f, 0.08f, kPartLeftArm},
    {3, 4, -0.3f, 1.1f, 0.1f, kPartRightLeg},  {9, 10, -0.3f, 1.1f, 0.1f, kPartLeftLeg},
    {4, 5, 0.1f, 1.2f, 0.12f, kPartRightLeg},  {10, 11, 0.1f, 1.2f, 0.12f, kPartLeftLeg},
    {13, 14, -0.5f, 1.2f, 0.17f, kPartTorso},  {14, 15, 0.5f, 3.0f, 0.12f, kPartHead},
};

// Which side of the edge p->q (seen from the ray's origin) the ray passes.
float BodyLimbEdgeSide(const S_vector& origin, const S_vector& dir, const S_vector& p,
                       const S_vector& q) {
  // The sign of this triple product gives the side; it is zero when the ray's line meets the
  // edge's line.
  return dir.Dot((p - origin).Cross(q - origin));
}

}  // namespace

void S_body_limbs::Build(Y3D_frame* model) {
  for (int i = 0; i < kJointCount; ++i)
    joints[i] = model ? model->FindChildFrame(kBodyLimbJointNames[i], Y3DMASK_ANY) : nullptr;
  for (int i = 0; i < kSegmentCount; ++i) segments[i] = kBodyLimbSegments[i];
}

int32_t S_body_limbs::HitTest(const S_vector* from, const S_vector* dir, float limit) const {
  if (!from || !dir) return kPartNone;
  const S_vector origin = *from;
  const S_vector ray = *dir;
  float best = limit;
  int32_t result = kPartNone;
  for (int i = 0; i < kSegmentCount; ++i) {
    const S_limb_segment& seg = segments[i];
    Y3D_frame* ja = joints[seg.joint_a];
    Y3D_frame* jb = joints[seg.joint_b];
    if (!ja || !jb) continue;
    const S_vector a = ja->GetWorldPos();
    const S_vector d = jb->GetWorldPos() - a;
    S_vector n = d.Cross(ray);
    const float n_len = std::sqrt(n.Dot(n));
    // Coinciding joints also give a zero length, and the negated comparison rejects NaN as well.
    if (!(n_len > 0.0f)) continue;  // the ray runs along the segment
    // n is perpendicular to both segment and ray, so the rectangle built from it is turned to face
    // the ray and is two radii wide.
    n = n * (seg.radius / n_len);
    const S_vector s = a + d * seg.start;
    const S_vector e = a + d * seg.end;
    const S_vector c0 = s + n, c1 = e + n, c2 = e - n, c3 = s - n;
    const float t0 = BodyLimbEdgeSide(origin, ray, c0, c1);
    const float t1 = BodyLimbEdgeSide(origin, ray, c1, c2);
    const float t2 = BodyLimbEdgeSide(origin, ray, c2, c3);
    const float t3 = BodyLimbEdgeSide(origin, ray, c3, c0);
    // The winding seen from the origin can be either way round, so four equal signs of either kind
    // mean the ray passes inside.
    const bool inside = (t0 >= 0.0f && t1 >= 0.0f && t2 >= 0.0f && t3 >= 0.0f) ||
                        (t0 <= 0.0f && t1 <= 0.0f && t2 <= 0.0f && t3 <= 0.0f);
    if (!inside) continue;
    const S_vector m = d.Cross(n);
    const float md = m.Dot(ray);
    if (std::fabs(md) < 1e-8f) continue;
    // Distance along the ray to the rectangle's plane, in lengths of `dir`, not metres unless
    // `dir` is a unit vector.
    const float t = -(m.Dot(origin) - m.Dot(s)) / md;
    // The index breaks ties: at t = 2, segment 0 scores 2.00 and segment 4 scores 2.04, so segment
    // 0 stays the best.
    const float score = t + 0.01f * static_cast<float>(i);
    if (score * score < best) {
      best = score * score;
      result = seg.part;
    }
  }
  return result;
}
