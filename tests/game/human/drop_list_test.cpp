// Flying drops: fast upward drops end at once, a drop falls freely until
// static geometry stops it and leaves its mark there, and ending drops never
// make the list skip one.
#include "game/human/drop_list.h"

#include <gtest/gtest.h>

#include "platform/y3d_driver.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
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

// Only static geometry stops a drop: it falls through a moving volume and
// leaves its mark, of its kind and growing when it fades in, on the floor.
TEST_F(DropList, MovingVolumesDoNotStopADropAndTheFloorTakesItsMark) {
  fixtures::TreeKlzBuilder b;
  b.Floor(-10, -10, 10, 10, 0);
  Load(b.Bytes());
  S_coll_volume ball = fixtures::SphereVolume(S_vector(0.0f, 2.5f, 0.0f), 1.0f);
  World().InsertObject(&ball);
  mission->mark_textures[3] = Y3D_texture::Create("mark.bmp", "", 4, 8, 8, 32, false);
  S_mark& mark = mission->marks[0];
  mark.visual = driver->CreateVisual(Y3DVISUAL_PROJECTOR);
  mission->next_mark = 0;

  C_drop_list drops;
  drops.Spawn(S_vector(0.0f, 5.0f, 0.0f), S_vector(0.0f, 0.0f, 0.0f), 1.0f, 3, 1);
  bool through_the_ball = false;
  for (int frames = 0; drops.Count() > 0 && frames < 200; ++frames) {
    const float y = drops.Get(0).position.y;
    if (y > 1.5f && y < 3.5f) through_the_ball = true;
    drops.Update(40);
  }
  EXPECT_TRUE(through_the_ball);
  EXPECT_EQ(drops.Count(), 0);
  EXPECT_EQ(mission->next_mark, 1) << "one mark";
  EXPECT_EQ(mark.visual->GetProjectedTexture(), mission->mark_textures[3]);
  EXPECT_EQ(mark.growing, 1);
  EXPECT_EQ(mark.volume_in_use, 1);

  World().RemoveObject(&ball);
  if (mark.volume_in_use) World().RemoveObject(&mark.volume);
  mark.volume_in_use = mark.growing = 0;
  mission->growing_marks = 0;
  mark.visual->LinkTo(nullptr);
  mark.visual->Release();
  mark.visual = nullptr;
  mission->mark_textures[3]->Release();
  mission->mark_textures[3] = nullptr;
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
