// Sphere sweeps through the world: the first contact with its centre, normal
// and squared travel, the cells walked, the volumes met first, the caller's
// list, and the slide move with its contact records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::HitMaterial;
using fixtures::MaterialFlags;
using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;
using fixtures::VecNear;

// A wall from p0 to p1 (x, z) over the heights; of the direction (dx, dz)
// from p0 to p1 it blocks from the side (dz, -dx).
void Wall(TreeKlzBuilder& b, float x0, float z0, float x1, float z1, float y0, float y1,
          uint32_t flags) {
  b.AddQuad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, flags);
}

// A floor (1), a wall facing -z at z = 5 (2), a ceiling at y = 6 over
// 10..14 (3).
TreeKlzBuilder Room() {
  TreeKlzBuilder b;
  b.Floor(-20, -20, 20, 20, 0, MaterialFlags(1));
  b.WallFacingMinusZ(-5, 5, 5, 0, 3, MaterialFlags(2));
  b.AddQuad({10, 6, 10}, {14, 6, 10}, {14, 6, 14}, {10, 6, 14}, MaterialFlags(3));
  return b;
}

// A large square on the plane n.X = -off (n toward its free side, the
// origin off away on that side).
void Plane(TreeKlzBuilder& b, S_vector n, float off, uint32_t flags) {
  n.Normalize();
  S_vector u = std::fabs(n.y) < 0.9f ? S_vector(0, 1, 0).Cross(n) : S_vector(1, 0, 0).Cross(n);
  u.Normalize();
  const S_vector v = n.Cross(u), at = n * -off;
  const float l = 20;
  b.AddQuad(at - u * l - v * l, at + u * l - v * l, at + u * l + v * l, at - u * l + v * l, flags);
}

// Two walls of material 1 and 2 meeting at the origin with the free wedge
// of the angle (radians) between them: wall 1 along -x at z = 0, wall 2
// turned by the angle toward -z. Nothing else.
TreeKlzBuilder Wedge(float angle) {
  TreeKlzBuilder b;
  Wall(b, -20, 0, 0, 0, -5, 5, MaterialFlags(1));
  Wall(b, 0, 0, -20 * std::cos(angle), -20 * std::sin(angle), -5, 5, MaterialFlags(2));
  return b;
}

// Signed distance from the wedge's walls (positive on the free side).
float OffWall1(const S_vector& p) { return -p.z; }
float OffWall2(const S_vector& p, float angle) {
  return -std::sin(angle) * p.x + std::cos(angle) * p.z;
}

class SphereSweeps : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    Load(Room().Bytes(4, 8));
    ASSERT_NE(World().Tree(), nullptr);
  }
};

}  // namespace

TEST_F(SphereSweeps, TheFirstContactWithItsCentreNormalAndSquaredTravel) {
  struct S_case {
    const char* what;
    S_vector from, motion;
    float radius;
    uint32_t material;  // 0: no hit
    S_vector centre, normal;
    float sq;
  };
  const S_case cases[] = {
      {"falling onto the floor", {1, 3, -2}, {0, -5, 0}, 0.5f, 1, {1, 0.5f, -2}, {0, 1, 0}, 6.25f},
      {"stopping short of the floor", {1, 3, -2}, {0, -2, 0}, 0.5f, 0, {}, {}, 0},
      {"into the wall", {0, 1.5f, 0}, {0, 0, 10}, 0.5f, 2, {0, 1.5f, 4.5f}, {0, 0, -1}, 20.25f},
      {"behind the wall", {0, 1.5f, 5.2f}, {0, 0, -0.1f}, 0.5f, 0, {}, {}, 0},
      {"up to the ceiling", {12, 2, 11}, {0, 8, 0}, 0.5f, 3, {12, 5.5f, 11}, {0, -1, 0}, 12.25f},
      // Without motion only what overlaps at the start: floors too.
      {"still on the floor", {1, 0.3f, -2}, {0, 0, 0}, 0.5f, 1, {1, 0.5f, -2}, {0, 1, 0}, 0},
      {"still at the wall", {0, 1.5f, 4.8f}, {0, 0, 0}, 0.5f, 2, {0, 1.5f, 4.5f}, {0, 0, -1}, 0},
      {"still at the ceiling", {12, 5.8f, 11}, {0, 0, 0}, 0.5f, 3, {12, 5.5f, 11}, {0, -1, 0}, 0},
      {"still in the air", {1, 2, -2}, {0, 0, 0}, 0.5f, 0, {}, {}, 0},
  };
  for (const S_case& c : cases) {
    S_vector centre(99, 99, 99), normal(99, 99, 99);
    g_coll_last_sq_dist = 77;
    void* hit = World().TestSphere(c.from, c.motion, c.radius, &centre, &normal, 0, 0);
    EXPECT_EQ(HitMaterial(hit), c.material) << c.what;
    if (!c.material) {
      EXPECT_EQ(hit, nullptr) << c.what;
      EXPECT_EQ(centre, S_vector(99, 99, 99)) << c.what;
      EXPECT_EQ(g_coll_last_sq_dist, 77.0f) << c.what;
      continue;
    }
    EXPECT_TRUE(VecNear(centre, c.centre)) << c.what;
    EXPECT_TRUE(VecNear(normal, c.normal, 1e-5f)) << c.what;
    EXPECT_NEAR(g_coll_last_sq_dist, c.sq, 1e-3f) << c.what;
    EXPECT_EQ(World().TestSphere(c.from, c.motion, c.radius, nullptr, nullptr, 0, 0), hit);
  }
}

TEST_F(SphereSweeps, MasksSkipFlagsAndAMissingTreeLeaveThingsOut) {
  S_coll_volume ball = SphereVolume({0, 1, -5}, 0.5f, 2);
  World().InsertObject(&ball);
  const S_vector from(0, 1, -10), ahead(0, 0, 20);
  EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 0, 0), &ball);
  EXPECT_EQ(HitMaterial(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 2, 0)), 2u);
  EXPECT_EQ(HitMaterial(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, kCollNoObjects, 0)),
            2u);
  EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 0, kCollNoStatic), &ball);
  EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, kCollNoObjects, kCollNoStatic),
            nullptr);

  World().RemoveObject(&ball);
  World().Clear();
  World().InsertObject(&ball);
  EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 0, kCollNoStatic), nullptr);
  S_vector pos, normal(5, 5, 5);
  EXPECT_EQ(World().MoveSphere(from, ahead, 0.5f, pos, &normal, 0, 0), nullptr);
  EXPECT_TRUE(VecNear(pos, {0, 0.99f, 10}, 1e-5f));
  EXPECT_EQ(normal, S_vector(0, 1, 0));
  EXPECT_EQ(World().SlideContactCount(), 0u);
}

TEST_F(SphereSweeps, AttributeBitsOfElementsAreSkippedByTheFlags) {
  TreeKlzBuilder b;
  b.Floor(-4, -4, 4, 4, 1, MaterialFlags(7) | 0x80000);
  b.Floor(-4, -4, 4, 4, 0, MaterialFlags(8));
  Load(b.Bytes());
  const S_vector from(1, 3, -2), fall(0, -5, 0);
  EXPECT_EQ(HitMaterial(World().TestSphere(from, fall, 0.5f, nullptr, nullptr, 0, 0)), 7u);
  EXPECT_EQ(HitMaterial(World().TestSphere(from, fall, 0.5f, nullptr, nullptr, 0, 0x80000)), 8u);
}

TEST_F(SphereSweeps, ACellWhoseTopLiesBelowTheSweepIsPassedOver) {
  TreeKlzBuilder b;
  b.AddBox({1, 0, 1}, {3, 2, 3}, MaterialFlags(5));
  S_tree_klz tree = b.Tree(8, 8);
  ASSERT_EQ(tree.cells.size(), 1u);
  const S_vector from(-3, 1.5f, 2), ahead(6, 0, 0);
  for (float top : {2.0f, 1.0f}) {
    tree.cells[0].top = top;
    Load(TreeKlzBuilder::Bytes(tree));
    // The sweep's lowest point is 1.5 - 0.4: a top of 1 says the cell
    // holds nothing that high, and the box in it is never looked at.
    void* hit = World().TestSphere(from, ahead, 0.4f, nullptr, nullptr, 0, 0);
    EXPECT_EQ(HitMaterial(hit), top == 2.0f ? 5u : 0u) << top;
    EXPECT_EQ(World().LastCell(nullptr, nullptr) != nullptr, top == 2.0f) << top;
  }
}

TEST_F(SphereSweeps, AVolumeMetFirstShortensTheStaticWalk) {
  S_coll_volume post = SphereVolume({0, 1.5f, 3}, 0.5f);
  World().InsertObject(&post);
  const S_vector from(0, 1.5f, 0), ahead(0, 0, 10);
  S_vector centre, normal;
  EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, &centre, &normal, 0, 0), &post);
  EXPECT_TRUE(VecNear(centre, {0, 1.5f, 2}));
  EXPECT_TRUE(VecNear(normal, {0, 0, -1}));
  EXPECT_NEAR(g_coll_last_sq_dist, 4.0f, 1e-4f);
  // Behind the wall it is never reached.
  post.centre = S_vector(0, 1.5f, 7);
  World().UpdateObject(&post);
  EXPECT_EQ(HitMaterial(World().TestSphere(from, ahead, 0.5f, &centre, nullptr, 0, 0)), 2u);
  EXPECT_TRUE(VecNear(centre, {0, 1.5f, 4.5f}));
  World().RemoveObject(&post);
}

TEST_F(SphereSweeps, ACallersListIsSweptWithoutTheTreeAndToldToTheCallback) {
  static S_coll_volume* told = nullptr;
  static void* told_element = nullptr;
  S_coll_volume ball = SphereVolume({0, 1, 30}, 1, 4);
  const std::vector<S_coll_volume*> list = {&ball}, none;
  const S_vector from(0, 1, 25), ahead(0, 0, 10);
  S_vector centre, normal;
  World().SetIgnoredFrame(nullptr, [](S_coll_volume* v, void* query) {
    told = v;
    told_element = static_cast<S_coll_sphere_query*>(query)->element;
  });
  World().Clear();
  // Skip flags have no effect on a list.
  EXPECT_EQ(World().TestSphereList(list, from, ahead, 0.5f, &centre, &normal, 0, kCollNoStatic),
            &ball);
  EXPECT_TRUE(VecNear(centre, {0, 1, 28.5f}));
  EXPECT_TRUE(VecNear(normal, {0, 0, -1}));
  EXPECT_EQ(World().LastListContact(), centre);
  EXPECT_EQ(told, &ball);
  EXPECT_EQ(told_element, &ball);
  told = nullptr;
  EXPECT_EQ(World().TestSphereList(list, from, ahead, 0.5f, nullptr, nullptr, 4, 0), nullptr);
  EXPECT_EQ(World().TestSphereList(none, from, ahead, 0.5f, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(told, nullptr);
  World().SetIgnoredFrame(nullptr, nullptr);
}

TEST_F(SphereSweeps, AFreeMoveEndsLowWithTheUpNormal) {
  S_vector pos, normal(5, 5, 5);
  EXPECT_EQ(World().MoveSphere({0, 2, 0}, {1, 0, -1}, 0.5f, pos, &normal, 0, 0), nullptr);
  EXPECT_TRUE(VecNear(pos, {1, 1.99f, -1}, 1e-6f));
  EXPECT_EQ(normal, S_vector(0, 1, 0));
  EXPECT_EQ(World().SlideContactCount(), 0u);
}

TEST_F(SphereSweeps, AMoveAlongTheFloorSlidesOnItAndIntoTheWall) {
  // Resting on the floor, walking at the wall at an angle.
  S_vector pos, normal;
  void* last = World().MoveSphere({0, 0.5f, 2}, {2, 0, 4}, 0.5f, pos, &normal, 0, 0);
  EXPECT_EQ(HitMaterial(last), 2u);
  ASSERT_EQ(World().SlideContactCount(), 2u);
  const S_coll_contact* c = World().SlideContacts();
  EXPECT_TRUE(VecNear(c[0].normal, {0, 1, 0}, 1e-5f));
  EXPECT_NEAR(c[0].plane_d, -0.5f, 1e-5f);
  EXPECT_EQ(c[0].volume, nullptr);
  EXPECT_TRUE(VecNear(c[1].normal, {0, 0, -1}, 1e-5f));
  EXPECT_NEAR(c[1].centre.z, 4.5f, 1e-5f);
  EXPECT_NEAR(c[1].plane_d, 4.5f, 1e-5f);
  EXPECT_EQ(normal, c[1].normal);
  // Along the wall for the rest of the x, on the floor, at the wall.
  EXPECT_TRUE(VecNear(pos, {2, 0.5f, 4.5f}, 1e-4f));
}

TEST_F(SphereSweeps, ASlideHeadingBackIntoAnEarlierContactPlaneStopsShortOfIt) {
  // On the floor into a wall that leans back, up along it under an
  // overhang, which turns the slide back down toward the floor.
  TreeKlzBuilder b;
  b.Floor(-30, -30, 30, 30, 0, MaterialFlags(1));
  Plane(b, {-1, 0.2f, 0}, 1.7f, MaterialFlags(2));
  Plane(b, {-0.65f, -1, -1}, 2.9f, MaterialFlags(3));
  Load(b.Bytes(4, 8));
  S_vector pos;
  void* last = World().MoveSphere({0, 0.5f, 0}, {4.8f, -0.9f, 3.5f}, 0.5f, pos, nullptr, 0, 0);
  EXPECT_EQ(HitMaterial(last), 3u);
  ASSERT_EQ(World().SlideContactCount(), 3u);
  const S_coll_contact* c = World().SlideContacts();
  EXPECT_TRUE(VecNear(c[0].normal, {0, 1, 0}, 1e-6f));
  EXPECT_NEAR(c[0].plane_d, -0.5f, 1e-6f);
  // The overhang met 0.29 above the floor's contact plane; the slide stops
  // at 5 % of that instead of crossing it.
  const float above = c[0].normal.Dot(c[2].centre) + c[0].plane_d;
  EXPECT_NEAR(above, 0.2864f, 1e-3f);
  EXPECT_NEAR(c[0].normal.Dot(pos) + c[0].plane_d, 0.05f * above, 1e-5f);
  EXPECT_GT(c[1].normal.Dot(pos) + c[1].plane_d, 0.0f);
}

TEST_F(SphereSweeps, InAnAcuteCornerTheMoveSettlesOutsideBothWalls) {
  const float angle = 0.6981317f;  // 40 degrees
  Load(Wedge(angle).Bytes(4, 8));
  S_vector first;
  for (int i = 0; i < 8; ++i) {
    const S_vector start(-8, 1, -1.5f + 1e-6f * static_cast<float>(i));
    S_vector pos;
    World().MoveSphere(start, {12, 0, 1}, 0.5f, pos, nullptr, kCollNoObjects, 0);
    EXPECT_LE(World().SlideContactCount(), kCollMaxSlideContacts);
    EXPECT_GT(OffWall1(pos), 0.5f - 1e-3f) << i;
    EXPECT_GT(OffWall2(pos, angle), 0.5f - 1e-3f) << i;
    if (i == 0) first = pos;
    EXPECT_TRUE(VecNear(pos, first, 0.05f)) << i;
  }
}

TEST_F(SphereSweeps, TheWrappersAskTheMissionsWorld) {
  const S_vector from(1, 3, -2), fall(0, -5, 0);
  S_vector a, b;
  EXPECT_EQ(CollTestSphere(from, fall, 0.5f, &a, nullptr, 0, 0),
            World().TestSphere(from, fall, 0.5f, &b, nullptr, 0, 0));
  EXPECT_EQ(a, b);
  C_collision_world* world = nullptr;
  uint32_t count = 99;
  EXPECT_NE(CollMoveSphere({0, 0.5f, 2}, {2, 0, 4}, 0.5f, &world, &count), nullptr);
  EXPECT_EQ(world, &World());
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(count, World().SlideContactCount());
}

TEST_F(SphereSweeps, AnActorThatGoesAwayLeavesNoVolumeInTheSlideContacts) {
  C_actor owner, other;
  S_coll_volume post = SphereVolume({0, 1, 3}, 0.5f);
  post.owner = &owner;
  World().InsertObject(&post);
  S_vector pos;
  EXPECT_EQ(World().MoveSphere({0, 1, 0}, {0, 0, 5}, 0.5f, pos, nullptr, 0, 0), &post);
  ASSERT_GE(World().SlideContactCount(), 1u);
  EXPECT_EQ(World().SlideContacts()[0].volume, &post);
  World().querying_actor = &owner;
  World().ForgetActor(&other);
  EXPECT_EQ(World().SlideContacts()[0].volume, &post);
  EXPECT_EQ(World().querying_actor, &owner);
  World().ForgetActor(&owner);
  EXPECT_EQ(World().SlideContacts()[0].volume, nullptr);
  EXPECT_EQ(World().querying_actor, nullptr);
  World().RemoveObject(&post);
}
