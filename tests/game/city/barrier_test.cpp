// The barrier's line test: a wheel's motion over its line, seen from above.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/city/barrier.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "tests/game/navigation/collision_fixture.h"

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
  // Motions shorter than a metre are measured on their longer axis too: one
  // purely along x crosses only when it reaches the line.
  const float short_one[4] = {1.0f, -0.4f, 1.0f, 0.4f};
  std::copy(short_one, short_one + 4, barrier.segment);
  const Case short_cases[] = {
      {"2 m across", {0, 0, 0}, {2, 0, 0.1f}, true},
      {"2 m past its end", {0, 0, 1}, {2, 0, 1}, false},
      {"0.5 m over it along x", {0.8f, 0, 0}, {1.3f, 0, 0}, true},
      {"0.5 m short of it along x", {0, 0, 0}, {0.5f, 0, 0}, false},
      {"0.5 m beyond it along x", {1.5f, 0, 0.2f}, {2, 0, 0.2f}, false},
  };
  for (const Case& c : short_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(barrier.TestLine(c.from, c.to), c.crosses);
  }
  // A barrier shorter than a metre across x, none along z, is measured along x.
  const float stub[4] = {-0.3f, 1.0f, 0.3f, 1.0f};
  std::copy(stub, stub + 4, barrier.segment);
  EXPECT_TRUE(barrier.TestLine(S_vector(0, 0, 0.5f), S_vector(0, 0, 1.5f)));
  EXPECT_FALSE(barrier.TestLine(S_vector(0.5f, 0, 0.5f), S_vector(0.5f, 0, 1.5f)));
}

class BarrierWorld : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    Load(b.Bytes(5, 10));
    ASSERT_NE(World().Grid(), nullptr);
  }
};

TEST_F(BarrierWorld, ItsBoardStandsAcrossTheRoadWhileItIsInPlay) {
  // A barrier model 4 m long, turned to run along x, at (10, 0, 5).
  Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, "road_bl_I");
  f->box = {S_vector(-0.3f, 0, -2), S_vector(0.3f, 1.2f, 2)};
  SetFramePos(f, S_vector(10, 0, 5));
  f->SetDir(S_vector(1, 0, 0), 0.0f);
  f->Update();
  f->AddRef();  // the pool's reference: taken out of the scene it lives on
  C_barrier barrier;
  EXPECT_FALSE(barrier.SetFrame(nullptr));
  ASSERT_TRUE(barrier.SetFrame(f));
  barrier.GameInit();
  EXPECT_NE(barrier.volume.cell, nullptr);
  EXPECT_EQ(barrier.volume.owner, &barrier);
  EXPECT_EQ(barrier.transient, 1);
  EXPECT_NEAR(barrier.segment[0], 8.0f, 1e-4f);
  EXPECT_NEAR(barrier.segment[1], 5.0f, 1e-4f);
  EXPECT_NEAR(barrier.segment[2], 12.0f, 1e-4f);
  EXPECT_NEAR(barrier.segment[3], 5.0f, 1e-4f);
  // A sphere rolling across meets the board; one beside its end does not.
  struct Case {
    float x;
    bool meets;
  };
  for (const Case& c : {Case{10.0f, true}, Case{13.0f, false}}) {
    SCOPED_TRACE(c.x);
    const void* hit =
        CollTestSphere(S_vector(c.x, 0.5f, 3), S_vector(0, 0, 4), 0.3f, nullptr, nullptr, 0, 0);
    EXPECT_EQ(hit == &barrier.volume, c.meets);
  }
  barrier.Deactivate();
  EXPECT_EQ(barrier.volume.cell, nullptr);
  EXPECT_FALSE(f->IsOn());
  barrier.Activate();
  EXPECT_NE(barrier.volume.cell, nullptr);
  EXPECT_TRUE(f->IsOn());
  barrier.GameDone();
  EXPECT_EQ(barrier.volume.cell, nullptr);
  f->Release();
}

}  // namespace
