// The built-in city collision boxes: only with the city cache, nine or
// thirteen for "mise16-mesto", out of the grid again afterwards.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/game.h"
#include "game/world/mission.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

// Checks the collision boxes that CreateCityBoxes puts into the grid. What it makes depends on the
// cache flag and the mission name, both kept on the game, so each test sets them before the call.
// The floor is large enough to hold the city coordinates used below. TearDown destroys the boxes
// while the grid still exists, then clears the flag, which would otherwise stay set on the shared
// game.
class CityBoxTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-900, -100, 700, 600, 0);
    Load(b.Bytes(50, 100));
    ASSERT_NE(World().Grid(), nullptr);
  }
  void TearDown() override {
    mission->DestroyCityBoxes();
    g_game->city_cache.enabled = 0;
    CollisionTest::TearDown();
  }
};

TEST_F(CityBoxTest, CountDependsOnTheCacheAndTheMissionName) {
  struct Case {
    bool cache;
    const char* name;
    int32_t count;
  } cases[] = {{false, "mise01", 0}, {true, "mise01", 9}, {true, "MISE16-MESTO", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_game->city_cache.enabled = c.cache ? 1 : 0;
    // The last name is in upper case and still gets thirteen boxes, so the comparison ignores
    // case.
    g_game->SetMissionName(c.name);
    mission->CreateCityBoxes();
    EXPECT_EQ(mission->city_box_count, c.count);
    ASSERT_EQ(mission->city_boxes.size(), static_cast<size_t>(c.count));
    for (const auto& v : mission->city_boxes) {
      EXPECT_NE(v->cell, nullptr);  // in the grid
      EXPECT_EQ(v->kind_bits, 0x4000u);
      EXPECT_EQ(v->shape, kVolumeOrientedBox);
    }
    mission->DestroyCityBoxes();
    EXPECT_EQ(mission->city_box_count, 0);
    EXPECT_TRUE(mission->city_boxes.empty());
    EXPECT_TRUE(mission->city_box_frames.empty());
  }
}

TEST_F(CityBoxTest, ABoxIsTheScaledUnitCubeAtItsPlace) {
  g_game->city_cache.enabled = 1;
  g_game->SetMissionName("mise16-mesto");
  mission->CreateCityBoxes();
  ASSERT_EQ(mission->city_boxes.size(), 13u);
  // Box 11: at (-351.433, 13.947, 188.491), scale (1, 5, 13.34), 90 degrees about -y.
  const S_coll_volume& v = *mission->city_boxes[10];
  EXPECT_TRUE(fixtures::VecNear(v.centre, S_vector(-351.433f, 13.947f, 188.491f)));
  // The limits are half the scale each way, for example 13.34 / 2 = 6.67 along z. The scale is
  // already in them, so the matrix only turns and moves.
  EXPECT_TRUE(fixtures::VecNear(v.box_min, S_vector(-0.5f, -2.5f, -6.67f)));
  EXPECT_TRUE(fixtures::VecNear(v.box_max, S_vector(0.5f, 2.5f, 6.67f)));
  const float scale = std::sqrt(1.0f + 25.0f + 13.34f * 13.34f);
  EXPECT_NEAR(v.radius, 0.25f * std::sqrt(3.0f) * scale, 1e-4f);
  // The local z axis lies along world x after the quarter turn.
  const S_vector far_end = S_vector(0, 0, 6.67f) * *v.local_to_world;
  // The absolute value accepts the end on either side of the centre.
  EXPECT_NEAR(std::fabs(far_end.x - v.centre.x), 6.67f, 1e-3f);
  const S_vector back = far_end * *v.world_to_local;
  EXPECT_TRUE(fixtures::VecNear(back, S_vector(0, 0, 6.67f), 1e-3f));
}

}  // namespace
