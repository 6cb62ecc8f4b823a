// Gulls: the area a walk-graph loop outlines, birds that stay inside it, and
// a shot bird that falls to the floor and comes back elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/objects/gulls.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/game/objects/walk_fixture.h"

namespace {

class GullsTest : public objects_test::FloorTest {
protected:
  void TearDown() override {
    walk_fixture::Graph().Clear();
    FloorTest::TearDown();
  }
  // The square [0, size] x [0, size] walked so that its inside is kept.
  static std::vector<S_vector> Square(float size) {
    return {{0, 0, 0}, {0, 0, size}, {size, 0, size}, {size, 0, 0}};
  }
  // Birds on frames of the test, waiting to spawn.
  void AddBirds(C_gulls& g, int n) {
    for (int i = 0; i < n; ++i) {
      S_gull bird;
      bird.model = AddFrame(Y3DFRAME_DUMMY, ("gull" + std::to_string(i)).c_str());
      bird.model->AddRef();  // the flock releases its birds
      g.birds.push_back(bird);
    }
  }
};

TEST_F(GullsTest, TheAreaFollowsTheLoopRoundTheFlockAndStopsAtSixteenOutlinePlanes) {
  std::vector<S_vector> circle;
  for (int i = 0; i < 20; ++i) {
    const float a = -6.2831855f * static_cast<float>(i) / 20.0f;
    circle.push_back({30.0f * std::cos(a), 0.0f, 30.0f * std::sin(a)});
  }
  struct Case {
    const char* name;
    std::vector<S_vector> loop;
    uint16_t flags;
    S_vector at;
    int32_t outline;
    bool spawns;
  } cases[] = {
      {"square", Square(20), 8, {1, 0, 1}, 4, true},
      // The walk stops at sixteen planes; the birds still find room.
      {"twenty nodes", circle, 8, {29, 0, 0}, 16, true},
      // Wound the other way, the planes exclude the box: drawing gives up.
      {"inside out", {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}}, 8, {1, 0, 1}, 4, false},
      // Nodes of another type make no area.
      {"walking nodes", Square(20), 1, {1, 0, 1}, 0, false},
  };
  for (const Case& c : cases) {
    walk_fixture::Loop(c.loop, c.flags);
    C_gulls g;
    EXPECT_EQ(g.BuildArea(walk_fixture::Graph(), c.at), c.outline) << c.name;
    EXPECT_EQ(g.plane_count, 2u + static_cast<uint32_t>(c.outline)) << c.name;
    S_vector p;
    EXPECT_EQ(g.DrawSpawnPoint(p), c.spawns) << c.name;
    if (c.spawns) EXPECT_TRUE(g.Inside(p)) << c.name;
  }
  // An outline that does not close (a node with three links) keeps the edges found.
  walk_fixture::Build({{0, 0, 0, 8, 1}, {0, 0, 20, 8, 2}, {20, 0, 20, 8, 3}, {20, 0, 0, 8, 4},
                       {30, 0, 0, 8, 5}},
                      {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {3, 4}});
  C_gulls open;
  EXPECT_EQ(open.BuildArea(walk_fixture::Graph(), {1, 0, 1}), 3);
  S_vector p;
  EXPECT_TRUE(open.DrawSpawnPoint(p));
  EXPECT_FALSE(open.Inside({-1, 0, 10}));
  EXPECT_TRUE(open.Inside({10, 0, 10}));
}

TEST_F(GullsTest, BirdsFlyInsideTheAreaForMinutes) {
  EffectSrand(7);
  walk_fixture::Loop(Square(40), 8);
  C_gulls g;
  ASSERT_EQ(g.BuildArea(walk_fixture::Graph(), {1, 0, 1}), 4);
  AddBirds(g, kGullCount);
  for (int frame = 0; frame < 3000; ++frame) {
    g.Update(50);
    for (const S_gull& b : g.birds) {
      ASSERT_EQ(b.state, kGullFlying);
      ASSERT_GT(b.target.x, -2.0f) << frame;
      ASSERT_LT(b.target.x, 42.0f) << frame;
      ASSERT_GT(b.target.z, -2.0f) << frame;
      ASSERT_LT(b.target.z, 42.0f) << frame;
    }
  }
  // The birds themselves follow their targets at 1 m/s, up at flight height.
  for (const S_gull& b : g.birds) {
    const S_vector at = b.model->GetWorldPos();
    EXPECT_GT(at.x, -10.0f);
    EXPECT_LT(at.x, 50.0f);
    EXPECT_NEAR(b.target.y, kGullFlightHeight, 1e-3f);
  }
}

TEST_F(GullsTest, AShotBirdFallsToTheFloorAndComesBackInsideTheArea) {
  EffectSrand(3);
  walk_fixture::Loop(Square(20), 8);
  C_gulls g;
  ASSERT_EQ(g.BuildArea(walk_fixture::Graph(), {1, 0, 1}), 4);
  AddBirds(g, 2);
  for (int i = 0; i < 20; ++i) g.Update(50);
  const S_vector bird = g.birds[0].model->GetWorldPos();
  // Shots along x that pass the bird at these heights.
  struct Case {
    float miss;
    bool hit;
  } cases[] = {{1.05f, false}, {2.5f, false}, {0.5f, true}};
  for (const Case& c : cases) {
    const S_vector from = bird + S_vector(-10.0f, c.miss, 0.0f);
    const S_vector step(20.0f, 0.0f, 0.0f);
    EXPECT_EQ(g.Hit(kHitBullet, &step, &from, nullptr, 10.0f, nullptr, 0, nullptr), c.hit)
        << c.miss;
  }
  // A blow is no shot.
  const S_vector step(1, 0, 0);
  EXPECT_FALSE(g.Hit(kHitBlow, &step, &bird, nullptr, 10.0f, nullptr, 0, nullptr));
  ASSERT_EQ(g.birds[0].state, kGullFalling);
  int frames = 0;
  float lowest = bird.y;
  while (g.birds[0].state == kGullFalling && frames < 200) {
    g.Update(50);
    lowest = std::min(lowest, g.birds[0].model->GetWorldPos().y);
    ++frames;
  }
  EXPECT_EQ(g.birds[0].state, kGullSpawn);
  EXPECT_NEAR(lowest, 0.0f, 0.05f);
  g.Update(50);
  EXPECT_EQ(g.birds[0].state, kGullFlying);
  EXPECT_TRUE(g.Inside(g.birds[0].target));
  // Touching the flock takes its birds away.
  EXPECT_FALSE(g.OnContact(nullptr, bird, bird, bird, 1.0f, 0));
  EXPECT_TRUE(g.birds.empty());
}

}  // namespace
