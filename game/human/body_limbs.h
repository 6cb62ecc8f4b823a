// A person's limb set for the limb hit test.
#pragma once

#include "platform/math3d.h"

struct S_body_limbs {
  // The limb number hit by the segment, 0 for none.
  int HitTest(const S_vector* from, const S_vector* segment, float squared_length) const;
};
