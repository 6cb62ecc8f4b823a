// Comparing vectors component by component in tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/math3d.h"

namespace fixtures {

inline void ExpectVectorNear(const S_vector& got, const S_vector& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace fixtures
