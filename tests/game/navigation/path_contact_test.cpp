// When spheres following two timed paths first touch.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/navigation/path_contact.h"

namespace {

using Path = std::vector<S_timed_point>;

TEST(PathContact, FirstContactOfTwoTimedPaths) {
  // Head on along x, 1 m/s each from 20 m apart: the spheres of radius 1
  // touch when 2 m apart, at 9 s.
  const Path east = {{0, 0, 0, 0}, {10, 0, 0, 10}};
  const Path west = {{20, 0, 0, 0}, {10, 0, 0, 10}};
  const struct {
    const char* what;
    Path a, b;
    float contact;
  } cases[] = {
      {"head on", east, west, 9.0f},
      {"parallel, 5 m apart", east, {{0, 0, 5, 0}, {10, 0, 5, 10}}, FLT_MAX},
      {"a path of one point", {{0, 0, 0, 0}}, west, FLT_MAX},
      {"no paths", {}, {}, FLT_MAX},
      // Touching from the start counts only while both segments have begun.
      {"touching from time 0", {{0, 0, 0, 0}, {0, 0, 0, 10}}, {{1, 0, 0, 0}, {1, 0, 0, 10}}, 0.0f},
      {"touching, the paths begin at 2",
       {{0, 0, 0, 2}, {0, 0, 0, 10}},
       {{1, 0, 0, 2}, {1, 0, 0, 10}},
       FLT_MAX},
      // A turns north at 10 s and meets B, which stands at (10, 0, 8), at 16 s.
      {"on a later segment",
       {{0, 0, 0, 0}, {10, 0, 0, 10}, {10, 0, 10, 20}},
       {{10, 0, 8, 0}, {10, 0, 8, 20}},
       16.0f},
      // A segment of no duration has no velocity: it is passed over.
      {"a segment of no duration", {{0, 0, 0, 0}, {0, 0, 0, 0}, {10, 0, 0, 10}}, west, 9.0f},
      {"the contact after both paths end",
       {{0, 0, 0, 0}, {1, 0, 0, 1}},
       {{20, 0, 0, 0}, {19, 0, 0, 1}},
       FLT_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(C_collision_world::FirstPathContact(c.a, 1.0f, c.b, 1.0f), c.contact) << c.what;
}

}  // namespace
