// A person's limb set for the limb hit test.
#pragma once

#include "platform/math3d.h"

class Y3D_frame;

struct S_body_limbs {
  // Finds the joints of the model (least form: nothing is kept yet).
  void Build(Y3D_frame* model);
  // The limb number hit by the segment, 0 for none.
  int HitTest(const S_vector* from, const S_vector* segment, float squared_length) const;
};
