// The actor's look-ahead sweep and its ground outline.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_types.h"
#include "tests/support/vector_expect.h"
#include "tests/support/world_fixture.h"

namespace actor_obstacles_test {

// An actor that blocks every sweep at a fixed fraction, reporting itself.
class C_blocker : public C_actor {
public:
  // The fraction is stored as given, so a value above 1 stands for an obstacle past the end of the
  // motion.
  explicit C_blocker(float fraction) : f(fraction) {}
  bool TestObstacle(C_actor*, float, float, float, float, float, float, float, float* out_f,
                    C_actor** out_hit) override {
    *out_f = f;
    *out_hit = this;
    return true;
  }
  float f;
};

class ActorObstacles : public fixtures::WorldTest {
protected:
  // The tags and the active list hold plain pointers to frames and actors. Both are emptied first,
  // so neither still names an actor once the loop releases it or a frame once the world is torn
  // down.
  void TearDown() override {
    g_frame_tags.clear();
    mission->active_actors.clear();
    for (C_actor* a : actors_) a->Release();
    WorldTest::TearDown();
  }
  // Takes over the reference that new gave the caller; TearDown releases it, so a test must not
  // release a kept actor itself.
  C_actor* Keep(C_actor* a) {
    actors_.push_back(a);
    return a;
  }
  Y3D_frame* Tagged(const S_vector& pos, float value) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, "tag");
    SetFramePos(f, pos);
    f->Update();
    SetFrameTag(f, value);
    return f;
  }
  std::vector<C_actor*> actors_;
};

TEST_F(ActorObstacles, TaggedFramesAreSpheresAroundTheirPosition) {
  C_actor* mover = Keep(new C_actor);
  // The tag value and the sweep's radius add up: 1.0 + 0.5 = 1.5, so the sphere around x = 5 is
  // entered at x = 3.5.
  Tagged(S_vector(5, 0, 0), 1.0f);
  S_vector point(9, 9, 9);
  // Starts as a non-null actor, so the null expected below must have been written by the call.
  C_actor* hit = mover;
  ASSERT_TRUE(mover->TestActors(S_vector(0, 0, 0), S_vector(10, 0, 0), 0.5f, &point, &hit));
  fixtures::ExpectVectorNear(point, S_vector(3.5f, 0, 0));  // entered at f = 0.35
  EXPECT_EQ(hit, nullptr) << "the crowd stands in; the mission has none";
  // Starting inside: f = 0 and the start point; a zero motion hits only then.
  ASSERT_TRUE(mover->TestActors(S_vector(5, 1, 0), S_vector(0, 0, 0), 0.5f, &point, nullptr));
  fixtures::ExpectVectorNear(point, S_vector(5, 1, 0));
  point = S_vector(9, 9, 9);
  EXPECT_FALSE(mover->TestActors(S_vector(0, 0, 0), S_vector(0, 0, 0), 0.5f, &point, &hit));
  fixtures::ExpectVectorNear(point, S_vector(9, 9, 9));  // written only on a hit
  // Behind the start: the nearer root is negative, no hit.
  EXPECT_FALSE(mover->TestActors(S_vector(0, 0, 0), S_vector(-10, 0, 0), 0.5f, &point, &hit));
}

TEST_F(ActorObstacles, TickedActorsAnswerForThemselvesUpToTheEndOfTheMotion) {
  C_actor* mover = Keep(new C_actor);
  C_actor* beyond = Keep(new C_blocker(1.5f));
  C_actor* near = Keep(new C_blocker(0.25f));
  // The mover is listed too, yet must not be reported as its own obstacle.
  mission->active_actors = {near, beyond, mover};
  S_vector point;
  C_actor* hit = nullptr;
  ASSERT_TRUE(mover->TestActors(S_vector(0, 0, 0), S_vector(0, 0, 8), 1.0f, &point, &hit));
  EXPECT_EQ(hit, near);
  // A quarter of the 8 m motion: 0.25 * 8 = 2.
  fixtures::ExpectVectorNear(point, S_vector(0, 0, 2));
  mission->active_actors = {beyond, mover};
  EXPECT_FALSE(mover->TestActors(S_vector(0, 0, 0), S_vector(0, 0, 8), 1.0f, &point, &hit));
  // It still held the near actor from the first sweep, so a miss must clear it, unlike the point.
  EXPECT_EQ(hit, nullptr);
}

TEST_F(ActorObstacles, OutlineIsTheGrownRectangleUprightAndFourCornersOnItsSide) {
  C_actor* bare = Keep(new C_actor);
  std::vector<S_vector2> out;
  EXPECT_FALSE(bare->GetObstacleOutline(out, nullptr));
  EXPECT_TRUE(out.empty());

  Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, "car");
  f->box.min = S_vector(-1, 0, -2);
  f->box.max = S_vector(1, 1.5f, 2);
  SetFramePos(f, S_vector(10, 0, 20));
  f->Update();
  C_actor* car = Keep(new C_actor);
  car->frame = f;
  ASSERT_TRUE(car->GetObstacleOutline(out, nullptr));
  ASSERT_EQ(out.size(), 4u);
  // Each side is grown by 0.2: x runs from 10 - 1 - 0.2 to 10 + 1 + 0.2 and z from 20 - 2 - 0.2 to
  // 20 + 2 + 0.2. The outline's y holds the world z.
  const float want[4][2] = {{8.8f, 17.8f}, {11.2f, 17.8f}, {11.2f, 22.2f}, {8.8f, 22.2f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i].x, want[i][0], 1e-5f) << i;
    EXPECT_NEAR(out[i].y, want[i][1], 1e-5f) << i;
  }
  // Rolled onto its side (about z): the lowest and highest z, then x.
  SetFrameRot(f, S_quat::Make(S_vector(0, 0, 1), 1.5707964f));
  f->Update();
  out.clear();
  ASSERT_TRUE(car->GetObstacleOutline(out, nullptr));
  ASSERT_EQ(out.size(), 4u);
  // The roll about z leaves the z extent as it was, so the limits are still 17.8 and 22.2.
  EXPECT_NEAR(out[0].y, 17.8f, 1e-4f);
  EXPECT_NEAR(out[1].y, 22.2f, 1e-4f);
  EXPECT_NEAR(out[2].x, 10.0f - 0.2f, 1e-4f);  // the box's bottom, grown
  EXPECT_NEAR(out[3].x, 10.0f + 1.7f, 1e-4f);  // its top (1.5 + 0.2) lies towards +x
  // The frame was assigned directly, not through SetFrame, so the pointer is taken back before
  // TearDown releases the actor.
  car->frame = nullptr;
}

}  // namespace actor_obstacles_test
