// The barrier's line test: a wheel's motion over its line, seen from above.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/city/barrier.h"

namespace {

TEST(Barrier, AMotionCrossesTheLineOnlyWithinBothSegments) {
  C_barrier barrier;
  EXPECT_EQ(barrier.type, kActorBarrier);
  // Across the road: from x = -2 to x = 2 at z = 0.
  const float across[4] = {-2.0f, 0.0f, 2.0f, 0.0f};
  std::copy(across, across + 4, barrier.segment);
  struct Case {
    const char* what;
    S_vector from, to;
    bool crosses;
  };
  const Case cases[] = {
      {"over the middle", {0, 0, -1}, {0, 0.5f, 1}, true},
      {"diagonally over an end", {1.5f, 0, -1}, {2.5f, 0, 1}, true},
      {"past the end", {3, 0, -1}, {3, 0, 1}, false},
      {"short of the line", {0, 0, -2}, {0, 0, -1}, false},
      {"along the line", {-1, 0, 0}, {1, 0, 0}, false},
      // A slow wheel on the line: the motion is stretched to 0.1 m.
      {"0.02 m onto it", {0, 0, -0.05f}, {0, 0, -0.03f}, true},
      {"0.02 m short", {0, 0, -0.2f}, {0, 0, -0.18f}, false},
      // No motion at all has no direction: nothing crosses.
      {"standing still on it", {0.5f, 0, 0}, {0.5f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(barrier.TestLine(c.from, c.to), c.crosses);
  }
  // A barrier along z, shorter than a metre: measured along z all the same.
  const float short_one[4] = {1.0f, -0.4f, 1.0f, 0.4f};
  std::copy(short_one, short_one + 4, barrier.segment);
  EXPECT_TRUE(barrier.TestLine(S_vector(0, 0, 0), S_vector(2, 0, 0.1f)));
  EXPECT_FALSE(barrier.TestLine(S_vector(0, 0, 1), S_vector(2, 0, 1)));
  // A barrier shorter than a metre across x, none along z, is measured along x.
  const float stub[4] = {-0.3f, 1.0f, 0.3f, 1.0f};
  std::copy(stub, stub + 4, barrier.segment);
  EXPECT_TRUE(barrier.TestLine(S_vector(0, 0, 0.5f), S_vector(0, 0, 1.5f)));
  EXPECT_FALSE(barrier.TestLine(S_vector(0.5f, 0, 0.5f), S_vector(0.5f, 0, 1.5f)));
}

}  // namespace
