// Line queries: the nearest static element or volume a segment hits, with the
// point and the normal facing back to the origin, by every entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/objects/hanging_chain.h"
#include "platform/random.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/vector_expect.h"

namespace {

using fixtures::ExpectVectorNear;

using fixtures::HitMaterial;
using fixtures::MaterialFlags;
using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;

// Gives a transform that turns about the y axis by `turn_y` radians and then moves to `at`.
S_matrix Placed(const S_vector& at, float turn_y = 0) {
  S_matrix m;
  m.Identity();
  // The quaternion takes half the angle, scalar part first: a 45 degree turn passes cos and sin of
  // 22.5 degrees, about 0.924 and 0.383. With no turn the rotation stays the exact identity.
  if (turn_y != 0) m.SetRot3(S_quat(std::cos(turn_y / 2), 0, std::sin(turn_y / 2), 0));
  m.SetPos(at);
  return m;
}

// A yard: a floor (material 1), a wall facing -z (2), a box (3), a sphere
// (4), a cylinder (5), a raised rectangle (6) and a box turned 45 degrees (7).
TreeKlzBuilder Yard() {
  TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0, MaterialFlags(1));
  b.WallFacingMinusZ(-5, 5, 5, 0, 3, MaterialFlags(2));
  b.AddBox({8, 0, 8}, {10, 2, 10}, MaterialFlags(3));
  b.AddSphere({-8, 1, -8}, 1, MaterialFlags(4));
  // Only x, z and a radius are given, no height: the cylinder case below is hit at y = 50.
  b.AddCylinder(-8, 8, 1, MaterialFlags(5));
  // The rectangle's corners and the turned box's corners are local; the matrix puts them in the
  // yard, so the rectangle lies at y = 4 over x 12..14, z -14..-12.
  b.AddRect(-1, -1, 1, 1, Placed({13, 4, -13}), MaterialFlags(6));
  b.AddOBox({-1, 0, -1}, {1, 2, 1}, Placed({15, 0, 15}, 0.78539816f), MaterialFlags(7));
  return b;
}

class LineQueries : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    Load(Yard().Bytes(2, 8));
    // A fatal failure here keeps the test body from running, so the tests may use the tree without
    // checking it again.
    ASSERT_NE(World().Tree(), nullptr);
  }
};

}  // namespace

// Runs each case through TestLine, then asks the other two entry points for the same element.
TEST_F(LineQueries, TheNearestSurfaceWithItsPointAndOutwardNormal) {
  struct S_case {
    const char* what;
    S_vector from, dir;
    uint32_t material;  // 0: no hit
    S_vector point, normal;
  };
  // A start on a surface counts as a hit, an end on it does not. Floor and wall stop a line from
  // one side only, the rectangle from both, and a box is left freely from inside. The turned box's
  // face lies 1 from its centre (15, 15) along (-0.7071, 0.7071), so at z = 15.3 it is met at x =
  // 15 + 0.3 - 1.41421 = 13.88579.
  const S_case cases[] = {
      {"floor from above", {0, 5, 0}, {0, -10, 0}, 1, {0, 0, 0}, {0, 1, 0}},
      {"ending on the floor", {1, 1, 1}, {0, -1, 0}, 0, {}, {}},
      {"starting on the floor", {1, 0, 1}, {0, -1, 0}, 1, {1, 0, 1}, {0, 1, 0}},
      {"floor from below", {1, -1, 1}, {0, 2, 0}, 0, {}, {}},
      {"wall from its free side", {0, 1, 0}, {0, 0, 10}, 2, {0, 1, 5}, {0, 0, -1}},
      {"wall from behind", {0, 1, 8}, {0, 0, -5}, 0, {}, {}},
      {"box from above", {9, 5, 9}, {0, -10, 0}, 3, {9, 2, 9}, {0, 1, 0}},
      {"box from the side", {5, 1, 9}, {10, 0, 0}, 3, {8, 1, 9}, {-1, 0, 0}},
      {"starting inside the box", {9, 1, 9}, {0, -5, 0}, 1, {9, 0, 9}, {0, 1, 0}},
      {"sphere", {-8, 1, -12}, {0, 0, 10}, 4, {-8, 1, -9}, {0, 0, -1}},
      {"cylinder far above the floor", {-12, 50, 8}, {10, 0, 0}, 5, {-9, 50, 8}, {-1, 0, 0}},
      {"rectangle from above", {13, 10, -13}, {0, -10, 0}, 6, {13, 4, -13}, {0, 1, 0}},
      {"rectangle from below", {13, 1, -13}, {0, 10, 0}, 6, {13, 4, -13}, {0, -1, 0}},
      {"turned box on top", {15, 5, 15}, {0, -10, 0}, 7, {15, 2, 15}, {0, 1, 0}},
      {"turned box on a face",
       {12, 1, 15.3f},
       {6, 0, 0},
       7,
       {13.88579f, 1, 15.3f},
       {-0.70710678f, 0, 0.70710678f}},
  };
  for (const S_case& c : cases) {
    // Values no case can produce, so that a miss can be seen to leave the point as it was.
    S_vector point(99, 99, 99), normal(99, 99, 99);
    void* hit = World().TestLine(&c.from, &c.dir, &point, &normal, kCollNoObjects, 0);
    EXPECT_EQ(HitMaterial(hit), c.material) << c.what;
    if (!c.material) {
      EXPECT_EQ(hit, nullptr) << c.what;
      EXPECT_EQ(point, S_vector(99, 99, 99)) << c.what;
      continue;
    }
    // Reads x, y and z as three floats in a row, which relies on S_vector keeping them in that
    // order without gaps.
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR((&point.x)[i], (&c.point.x)[i], 1e-4f) << c.what;
      EXPECT_NEAR((&normal.x)[i], (&c.normal.x)[i], 1e-5f) << c.what;
    }
    // The walk along the segment finds the same.
    EXPECT_EQ(World().TestLineStatic(&c.from, &c.dir, nullptr, nullptr, 0), hit) << c.what;
    // Mask 0 would let volumes in, but this test files none, so the static element must come back.
    EXPECT_EQ(World().TestLineGrid(&c.from, &c.dir, nullptr, nullptr, 0, 0), hit) << c.what;
  }
}

// Compares TestLine with TestLineStatic over the yard and 60 added triangles; a fixed seed keeps
// the run repeatable.
TEST_F(LineQueries, TheCellWalkAgreesWithTheRectangleScanOnRandomSegments) {
  TreeKlzBuilder b = Yard();
  fixtures::Lcg rng(7);
  auto f = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng.Below(10000)) / 10000.0f;
  };
  for (int i = 0; i < 60; ++i) {
    const S_vector c(f(-18, 18), f(0, 6), f(-18, 18));
    b.AddTriangle(c, c + S_vector(f(-3, 3), f(-2, 2), f(-3, 3)),
                  c + S_vector(f(-3, 3), f(-2, 2), f(-3, 3)), MaterialFlags(9));
  }
  Load(b.Bytes(2, 8));
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    const S_vector from(f(-22, 22), f(-1, 8), f(-22, 22));
    // Every tenth segment is vertical, with no x or z motion, the edge case for a walk that steps
    // from cell to cell.
    const S_vector dir =
        i % 10 == 0 ? S_vector(0, f(-9, 9), 0) : S_vector(f(-30, 30), f(-8, 8), f(-30, 30));
    S_vector p1, p2, n1, n2;
    void* scan = World().TestLine(&from, &dir, &p1, &n1, kCollNoObjects, 0);
    void* walk = World().TestLineStatic(&from, &dir, &p2, &n2, 0);
    ASSERT_EQ(scan, walk) << i;
    // After a miss there is no point or normal to compare.
    if (!scan) continue;
    ++hits;
    EXPECT_EQ(p1, p2) << i;
    EXPECT_EQ(n1, n2) << i;
  }
  // Without enough hits the loop could pass by comparing misses alone.
  EXPECT_GT(hits, 50);
}

TEST_F(LineQueries, SkipFlagsAndTiesGoToTheFirstElementInCellOrder) {
  TreeKlzBuilder b;
  b.Floor(-4, -4, 4, 4, 1, MaterialFlags(7) | 0x80000);
  b.Floor(-4, -4, 4, 4, 1, MaterialFlags(8));
  b.Floor(-4, -4, 4, 4, 0, MaterialFlags(9));
  Load(b.Bytes());
  const S_vector from(1.5f, 3, -0.5f), down(0, -5, 0);
  // The line falls from y = 3 to -2 and meets both floors at y = 1 after 0.4 of its length, the
  // third at 0.6. The tie goes to material 7, added first; skipping its flag 0x80000 leaves 8.
  EXPECT_EQ(HitMaterial(World().TestLine(&from, &down, nullptr, nullptr, kCollNoObjects, 0)), 7u);
  EXPECT_EQ(HitMaterial(World().TestLine(&from, &down, nullptr, nullptr, kCollNoObjects, 0x80000)),
            8u);
  // A disabled element is never hit.
  auto* first = static_cast<S_coll_element*>(
      World().TestLine(&from, &down, nullptr, nullptr, kCollNoObjects, 0));
  // Changes the loaded element in place, and the next query already obeys it without a reload. The
  // cast above holds because kCollNoObjects keeps volumes out of the answer.
  first->flags |= kCollElementDisabled;
  EXPECT_NE(World().TestLine(&from, &down, nullptr, nullptr, kCollNoObjects, 0), first);
}

TEST_F(LineQueries, ElementsThatBlockSometimesStopAboutHalfTheStaticQueries) {
  TreeKlzBuilder b;
  b.Floor(-10, -10, 10, 10, 0, kCollElementSometimes);
  Load(b.Bytes());
  // A fixed seed makes the blocked counts the same on every run.
  GameSrand(5);
  int blocked_static = 0, blocked_grid = 0, blocked_plain = 0;
  for (int i = 0; i < 400; ++i) {
    // Each segment reaches y = 0 halfway, at x from -4.5 to about 3.5 and z = -2, well within the
    // floor, so a miss can only come from the flags.
    const S_vector from(-5.0f + 0.02f * i, 2, -3), dir(1, -4, 2);
    blocked_static += World().TestLineStatic(&from, &dir, nullptr, nullptr, 0x600000) != nullptr;
    blocked_grid += World().TestLineGrid(&from, &dir, nullptr, nullptr, 0, 0x600000) != nullptr;
    blocked_plain += World().TestLineStatic(&from, &dir, nullptr, nullptr, 0) != nullptr;
  }
  // About 200 of 400 are expected; with even odds the spread is 10, so these bounds lie five
  // spreads away on both sides.
  EXPECT_GT(blocked_static, 150);
  EXPECT_LT(blocked_static, 250);
  // With the same skip flags the grid walk passes the element each time, while the static walk
  // with no flags is stopped each time.
  EXPECT_EQ(blocked_grid, 0);
  EXPECT_EQ(blocked_plain, 400);
}

TEST_F(LineQueries, VolumesByMaskIgnoreListAndEntryPoint) {
  // The last argument gives the kind bits: a query whose mask shares a bit with them passes the
  // volume by, and mask 0 passes none by.
  S_coll_volume ball = SphereVolume({0, 1, -10}, 1, 2);
  S_coll_volume plain = SphereVolume({3, 1, -10}, 1, 0);
  World().InsertObject(&ball);
  World().InsertObject(&plain);
  const S_vector from(0, 1, -15), dir(0, 0, 10);
  S_vector point, normal;
  EXPECT_EQ(World().TestLine(&from, &dir, &point, &normal, 0, 0), &ball);
  ExpectVectorNear(point, {0, 1, -11});
  ExpectVectorNear(normal, {0, 0, -1});
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 2, 0), nullptr);
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, kCollNoObjects, 0), nullptr);
  EXPECT_EQ(World().TestLineGrid(&from, &dir, nullptr, nullptr, 0, 0), &ball);
  EXPECT_EQ(World().TestLineStatic(&from, &dir, nullptr, nullptr, 0), nullptr);
  // Elsewhere -1 is a mask like any other: only volumes of kind bits 0 pass.
  const S_vector from3(3, 1, -15);
  // This line meets only `ball`, whose bit 2 is in the mask of all ones; the line at x = 3 meets
  // `plain`, which has no bits to match.
  EXPECT_EQ(World().TestLineObjects(&from, &dir, nullptr, nullptr, kCollNoObjects), nullptr);
  EXPECT_EQ(World().TestLineObjects(&from3, &dir, nullptr, nullptr, kCollNoObjects), &plain);

  World().SetIgnoredFrame(&ball, nullptr);
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 0, 0), nullptr);
  S_coll_volume* both[2] = {&plain, &ball};
  World().SetIgnoredFrames(both, 2, nullptr);
  // Asked along the line of `plain`, which the single ignored volume before did not cover.
  EXPECT_EQ(World().TestLineObjects(&from3, &dir, nullptr, nullptr, 0), nullptr);
  // A null volume also drops the list of two, as the next query shows by meeting `ball` again.
  World().SetIgnoredFrame(nullptr, nullptr);
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 0, 0), &ball);

  // A volume in front of a wall: the grid walk stops at the volume.
  S_coll_volume post = SphereVolume({0, 1, 3}, 0.5f);
  World().InsertObject(&post);
  const S_vector to_wall(0, 1, 0), ahead(0, 0, 10);
  // The post's near side is at z = 3 - 0.5 = 2.5, ahead of the wall at z = 5.
  EXPECT_EQ(World().TestLineGrid(&to_wall, &ahead, &point, nullptr, 0, 0), &post);
  EXPECT_EQ(point, S_vector(0, 1, 2.5f));
  EXPECT_EQ(
      HitMaterial(World().TestLineGrid(&to_wall, &ahead, nullptr, nullptr, kCollNoObjects, 0)), 2u);
  // The grid keeps pointers to these local volumes, so they must be taken out before the test
  // returns.
  World().RemoveObject(&post);
  World().RemoveObject(&ball);
  World().RemoveObject(&plain);
}

// The origin lies 0.2 from the centre of a sphere of radius 1. TestLine goes out through it, while
// TestLineAndPush and TestLineObjects report it at once.
TEST_F(LineQueries, ASphereAroundTheOriginStopsOnlyThePushingQueries) {
  S_coll_volume ball = SphereVolume({0, 1, -10}, 1);
  World().InsertObject(&ball);
  const S_vector from(0, 1, -10.2f), dir(0, 0, 3);
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 0, 0), nullptr);
  S_vector point, normal;
  EXPECT_EQ(World().TestLineAndPush(&from, &dir, &point, &normal, 0, 0), &ball);
  // With the origin already inside, the hit point is the origin itself and the normal runs from
  // the centre towards it.
  EXPECT_EQ(point, from);
  ExpectVectorNear(normal, {0, 0, -1});
  EXPECT_EQ(World().TestLineObjects(&from, &dir, nullptr, nullptr, 0), &ball);
  // A segment of no length never hits a sphere from outside.
  const S_vector outside(0.9f, 1, -10.9f), zero(0, 0, 0);
  // The point is 0.9 off in both x and z: inside the square around the sphere, but about 1.27 from
  // its centre, so outside the sphere.
  EXPECT_EQ(World().TestLine(&outside, &zero, nullptr, nullptr, 0, 0), nullptr);
  World().RemoveObject(&ball);
}

TEST_F(LineQueries, ChainsArePushedAndSpecialVolumesTellTheQueryingActor) {
  C_hanging_chain chain;
  chain.elements.emplace_back();
  // A reference into the vector: adding another element to the chain would leave it dangling.
  S_coll_volume& pusher = chain.elements[0].volume;
  // This assignment replaces the whole volume, so shape and owner must be set after it.
  pusher = SphereVolume({0, 1, -10}, 1);
  pusher.shape = kVolumeChainPusher;
  pusher.owner = &chain;
  fixtures::SpecialVolumeListener listener;
  S_coll_volume zone = SphereVolume({0, 1, -7}, 1);
  zone.shape = kVolumeSpecial;
  World().InsertObject(&pusher);
  World().InsertObject(&zone);
  const S_vector from(0, 1, -15), dir(0.01f, 0, 10);

  World().querying_actor = &listener;
  // Neither volume stops the line. The plain query tells the actor of the zone and leaves the
  // chain still; the pushing one below does the reverse.
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(listener.heard, std::vector<S_coll_volume*>{&zone});
  EXPECT_EQ(chain.elements[0].accel.x, 0.0f);
  EXPECT_EQ(World().TestLineAndPush(&from, &dir, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(listener.heard.size(), 1u);
  // 100 times (0.01, 10), then scaled so that |z| is 5.
  EXPECT_NEAR(chain.elements[0].accel.x, 0.005f, 1e-6f);
  // 100 times the motion is (1, 1000) in x and z; dividing by 200 brings z to 5 and x to 0.005.
  EXPECT_NEAR(chain.elements[0].accel.z, 5.0f, 1e-5f);
  // With no actor set, crossing the zone tells nobody, so the count stays at 1.
  World().querying_actor = nullptr;
  World().TestLine(&from, &dir, nullptr, nullptr, 0, 0);
  EXPECT_EQ(listener.heard.size(), 1u);
  World().RemoveObject(&pusher);
  World().RemoveObject(&zone);
}

TEST_F(LineQueries, CollectingCountsEveryCrossedVolume) {
  // The grid will hold pointers into this vector, so it must not grow while the balls are filed.
  // The last ball, at x = 4, is off the line.
  std::vector<S_coll_volume> balls = {
      SphereVolume({0, 1, -12}, 0.5f, 8), SphereVolume({0, 1, -9}, 0.5f),
      SphereVolume({0.2f, 1, 10}, 0.5f), SphereVolume({4, 1, 0}, 0.5f)};
  S_coll_volume crate;
  crate.shape = kVolumeBox;
  // The centre decides the cell a volume is filed in, so a box needs it as well as its corners;
  // here it is the middle of z -3..-1.
  crate.centre = S_vector(0, 1, -2);
  crate.radius = 1.5f;
  crate.box_min = S_vector(-1, 0, -3);
  crate.box_max = S_vector(1, 2, -1);
  for (S_coll_volume& v : balls) World().InsertObject(&v);
  World().InsertObject(&crate);
  const S_vector from(0, 1, -15), dir(0, 0, 30);
  // The list starts with an entry already in it: the count must still be 4, for the volumes
  // crossed, not 5.
  std::vector<S_coll_volume*> crossed = {&crate};
  EXPECT_EQ(World().CollectObjectsOnLine(&from, &dir, crossed, 0), 4);
  for (S_coll_volume* v : {&balls[0], &balls[1], &balls[2], &crate})
    EXPECT_NE(std::find(crossed.begin(), crossed.end(), v), crossed.end());
  // Mask 8 drops the first ball, and it is gone from the list too, so a call replaces what the
  // list held before.
  EXPECT_EQ(World().CollectObjectsOnLine(&from, &dir, crossed, 8), 3);
  EXPECT_EQ(std::find(crossed.begin(), crossed.end(), &balls[0]), crossed.end());
  for (S_coll_volume& v : balls) World().RemoveObject(&v);
  World().RemoveObject(&crate);
}

// The two matrices undo each other by opposite moves alone, which works only because neither has a
// turn.
TEST_F(LineQueries, ACallersListIsTestedWithBoxesLeftFromInside) {
  S_matrix to_world = Placed({5, 1, 5}), to_local = Placed({-5, -1, -5});
  S_coll_volume cage;
  cage.shape = kVolumeInsideBox;
  cage.box_min = S_vector(-1, -1, -1);
  cage.box_max = S_vector(1, 1, 1);
  cage.local_to_world = &to_world;
  cage.world_to_local = &to_local;
  cage.kind_bits = 4;
  const std::vector<S_coll_volume*> list = {&cage};
  const S_vector from(5, 1, 5), dir(0, 0, 4);
  S_vector point, normal;
  // The cage is never filed in the grid; the caller's list alone brings it in. From its centre the
  // line meets the wall at z = 5 + 1 = 6 from within, so the normal points back along -z.
  EXPECT_EQ(World().TestLineList(list, &from, &dir, &point, &normal, 0), &cage);
  EXPECT_EQ(point, S_vector(5, 1, 6));
  EXPECT_EQ(normal, S_vector(0, 0, -1));
  // The mask applies to a caller's list as well: the cage has kind bit 4 and is passed by.
  EXPECT_EQ(World().TestLineList(list, &from, &dir, nullptr, nullptr, 4), nullptr);
}

// CollTestLine and CollTestLineAndPush take no world, and the first must answer as the fixture's
// does. CollTestLineGrid is handed one, and a null world gives no hit.
TEST_F(LineQueries, TheWrappersAskTheMissionsWorld) {
  const S_vector from(0, 5, 0), dir(0, -10, 0);
  EXPECT_EQ(CollTestLine(&from, &dir, nullptr, nullptr, kCollNoObjects, 0),
            World().TestLine(&from, &dir, nullptr, nullptr, kCollNoObjects, 0));
  EXPECT_NE(CollTestLineAndPush(&from, &dir, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_NE(CollTestLineGrid(&World(), &from, &dir, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(CollTestLineGrid(nullptr, &from, &dir, nullptr, nullptr, 0, 0), nullptr);
}
