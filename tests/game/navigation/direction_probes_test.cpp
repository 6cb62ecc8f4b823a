// Octant tables, the octant of a direction and the eight-direction probe
// against a wall built by the test.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "game/navigation/direction_probes.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::TreeKlzBuilder;

TEST(DirectionOctants, TablesAndOctantOfADirection) {
  EXPECT_EQ(std::bit_cast<uint32_t>(g_octant_dirs[1].x), 0x3F3504F3u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(GetDirectionOctant(g_octant_dirs[i]), i);
    EXPECT_EQ(GetDirectionOctant(g_octant_steps[i]), i);
  }
  const float ten = 10.0f * kMathPi / 180.0f;
  struct {
    S_vector d;
    int32_t octant;
  } cases[] = {
      {{0, 0, 1}, 0},
      {{1, 0, 0}, 2},
      {{0, 0, -1}, 4},
      {{-1, 0, 0}, 6},
      {{-std::sin(ten), 0, std::cos(ten)}, 0},  // 10 degrees toward -X
      {{0, 5, 0}, 2},  // no horizontal part: atan2(0, 0) is 0, a quarter turn
      {{3, 0, 0.1f}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDirectionOctant(c.d), c.octant) << c.d.x << c.d.z;

  S_vector v(1, 2, 0);
  RotateAboutY(v, kMathPi / 2);
  EXPECT_NEAR(v.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(v.z), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v.y, 2.0f);
  S_vector w = ScaledVector(2, 1, 2, 3);
  DivideVector(w, 4);
  EXPECT_FLOAT_EQ(w.z, 1.5f);
}

class DirectionProbeTest : public fixtures::CollisionTest {};

TEST_F(DirectionProbeTest, OpenSpaceAndAWallAhead) {
  TreeKlzBuilder open;
  open.Floor(-30, -30, 30, 30, -1);
  Load(open.Bytes(2, 8));
  float threshold = 0;
  EXPECT_EQ(ProbeDirections({0, 1, 0}, kProbeLength, &threshold), 0xFFu);
  EXPECT_NEAR(threshold, kProbeLength - 0.25f, 0.01f);  // 0.3334, not a third

  TreeKlzBuilder wall = open;
  wall.WallFacingMinusZ(-5, 5, 1, 0, 3);
  Load(wall.Bytes(2, 8));
  // Octants 7, 0 and 1 face the wall.
  EXPECT_EQ(ProbeDirections({0, 1, 0}, kProbeLength, nullptr), 0x7Cu);
}

}  // namespace
