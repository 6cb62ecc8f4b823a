// A person's limb set for the limb hit test: sixteen joints of the model and
// ten capsule-like segments between them, each naming the body part it is.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class Y3D_frame;

// Body parts a hit may name.
enum : int32_t {
  kPartNone = 0,
  kPartRightArm = 1,
  kPartLeftArm = 2,
  kPartRightLeg = 3,
  kPartLeftLeg = 4,
  kPartTorso = 5,
  kPartHead = 6,
};

struct S_limb_segment {
  int32_t joint_a = 0;
  int32_t joint_b = 0;
  float start = 0.0f;
  float end = 0.0f;
  float radius = 0.0f;
  int32_t part = kPartNone;
};

struct S_body_limbs {
  static constexpr int kJointCount = 16;
  static constexpr int kSegmentCount = 10;
  // Joints of the model (not held: the model owns them); null where missing.
  Y3D_frame* joints[kJointCount] = {};
  S_limb_segment segments[kSegmentCount] = {};

  // Finds the joints below the model by name and copies the segment table.
  void Build(Y3D_frame* model);
  // The part of the nearest segment the ray from `from` along `dir` passes
  // through (earlier segments win ties), 0 for none. `limit` is the squared
  // score to beat. A segment with a missing joint is never hit.
  int32_t HitTest(const S_vector* from, const S_vector* dir, float limit) const;
};
