// Flying drops: fast upward drops end at once, a drop falls freely until
// static geometry stops it, and ending drops never make the list skip one.
#include "game/human/drop_list.h"

#include <gtest/gtest.h>

#include "tests/game/navigation/collision_fixture.h"

namespace {

using DropList = fixtures::CollisionTest;

TEST_F(DropList, FallsUntilTheFloorAndFastRisersEnd) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-10, -10, 10, 10, 0);
  Load(b.Bytes());
  ASSERT_NE(World().Tree(), nullptr);
  C_drop_list drops;
  drops.Spawn(S_vector(0.0f, 5.0f, 0.0f), S_vector(0.0f, 0.0f, 0.0f), 1.0f, 0, 0);
  drops.Spawn(S_vector(1.0f, 5.0f, 0.0f), S_vector(0.0f, 20.5f, 0.0f), 1.0f, 0, 0);
  drops.Update(40);
  ASSERT_EQ(drops.Count(), 1) << "upward above 20 m/s ends without flying";
  EXPECT_FLOAT_EQ(drops.Get(0).velocity.y, -0.4f);
  EXPECT_FLOAT_EQ(drops.Get(0).position.y, 5.0f - 0.016f);
  drops.Update(40);
  EXPECT_FLOAT_EQ(drops.Get(0).velocity.y, -0.8f) << "keeps accelerating";
  int frames = 0;
  while (drops.Count() > 0 && frames < 200) {
    EXPECT_GT(drops.Get(0).position.y, 0.0f);
    drops.Update(40);
    ++frames;
  }
  EXPECT_EQ(drops.Count(), 0) << "ended on the floor";
  EXPECT_LT(frames, 200);
}

// The last drop moves into an ended drop's slot and is stepped in the same
// update: every survivor moves exactly once.
TEST_F(DropList, EndingDropsSkipNone) {
  C_drop_list drops;
  const S_vector up(0.0f, 30.0f, 0.0f), still(0.0f, 0.0f, 0.0f);
  drops.Spawn(S_vector(0.0f, 0.0f, 0.0f), up, 1.0f, 0, 0);
  drops.Spawn(S_vector(1.0f, 100.0f, 0.0f), still, 1.0f, 0, 0);
  drops.Spawn(S_vector(2.0f, 0.0f, 0.0f), up, 1.0f, 0, 0);
  drops.Spawn(S_vector(3.0f, 100.0f, 0.0f), still, 1.0f, 0, 0);
  drops.Update(100);
  ASSERT_EQ(drops.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(drops.Get(i).position.y, 100.0f - 0.1f) << i;
  EXPECT_FLOAT_EQ(drops.Get(0).position.x, 3.0f) << "the last took the first slot";
  drops.Clear();
  EXPECT_EQ(drops.Count(), 0);
}

}  // namespace
