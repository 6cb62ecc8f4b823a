// A sweeping sphere against moving volumes: the shapes each walk knows,
// characters pushing a mover aside and never holding it up, scaled boxes,
// hanging chains, the ignore list and the grid's range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/objects/hanging_chain.h"
#include "tests/game/navigation/collision_fixture.h"
#include "tests/support/data_fixtures.h"

namespace {

using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;
using fixtures::VecNear;

S_matrix Scaled(const S_vector& at, float scale, float turn_y = 0) {
  S_matrix m;
  m.Identity();
  if (turn_y != 0) m.SetRot3(S_quat(std::cos(turn_y / 2), 0, std::sin(turn_y / 2), 0));
  for (int i = 0; i < 3; ++i) m.SetRow(i, m.GetRow(i) * scale);
  m.SetPos(at);
  return m;
}

// A volume of the shape around the centre: bounding radius, cylinder radius
// and box corners (world corners for 0x41, local ones otherwise).
S_coll_volume Volume(uint8_t shape, const S_vector& centre, float radius) {
  S_coll_volume v = SphereVolume(centre, radius);
  v.shape = shape;
  v.cylinder_radius = radius;
  return v;
}

// Only a floor far below, and the moving-object grid: 10 x 10 cells of 8 m
// over -40..40.
class SphereVolumes : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    TreeKlzBuilder b;
    b.Floor(-40, -40, 40, 40, -50);
    Load(b.Bytes(8, 8));
    ASSERT_NE(World().Grid(), nullptr);
  }
};

// Files a volume in the grid for the life of the guard (declared after the
// volume, so it goes first).
struct S_filed {
  S_filed(C_collision_world& world, S_coll_volume& volume) : w(world), v(volume) {
    w.InsertObject(&v);
  }
  ~S_filed() { w.RemoveObject(&v); }
  C_collision_world& w;
  S_coll_volume& v;
};

struct S_case {
  const char* what;
  S_vector from, motion;
  bool hit;
  S_vector centre, normal;
  float sq;
};

void ExpectCases(C_collision_world& world, const S_case* cases, size_t n, float radius,
                 const std::vector<S_coll_volume*>* list, void* want) {
  for (size_t i = 0; i < n; ++i) {
    const S_case& c = cases[i];
    S_vector centre(99, 99, 99), normal;
    void* hit = list ? world.TestSphereList(*list, c.from, c.motion, radius, &centre, &normal, 0, 0)
                     : world.TestSphere(c.from, c.motion, radius, &centre, &normal, 0, 0);
    EXPECT_EQ(hit, c.hit ? want : nullptr) << c.what;
    if (!hit || !c.hit) continue;
    EXPECT_TRUE(VecNear(centre, c.centre)) << c.what;
    EXPECT_TRUE(VecNear(normal, c.normal)) << c.what;
    EXPECT_NEAR(g_coll_last_sq_dist, c.sq, 1e-3f) << c.what;
  }
}

}  // namespace

TEST_F(SphereVolumes, CharactersPushAMoverAsideAndNeverHoldItUp) {
  S_coll_volume body = Volume(kVolumeCharacterSphere, {0, 1, 0}, 0.4f);
  S_filed filed_body(World(), body);
  const S_case grid[] = {
      {"overlapping, moving toward it: out sideways at its own height",
       {0.5f, 1.2f, 0},
       {-1, 0, 0},
       true,
       {0.7f, 1.2f, 0},
       {0.99980003f, -0.019996f, 0},
       0.04f},  // a volume contact cuts the sweep: its squared length
      {"overlapping, moving away", {0.5f, 1.2f, 0}, {1, 0, 0}, false, {}, {}, 0},
      {"from the side", {-3, 1, 0}, {5, 0, 0}, true, {-0.7f, 1, 0}, {-1, 0, 0}, 5.29f},
      {"landing on it off its centre",
       {0.1f, 3, 0},
       {0, -3, 0},
       true,
       {0.1f, 1.6928203f, 0},
       {1, 0, 0},
       1.7087182f},
      {"landing straight on top: it stops there",
       {0, 3, 0},
       {0, -3, 0},
       true,
       {0, 1.7f, 0},
       {0, -1, 0},
       1.69f},
      {"from below: a ceiling", {0, -2, 0}, {0, 3, 0}, true, {0, 0.3f, 0}, {0, -1, 0}, 5.29f},
  };
  ExpectCases(World(), grid, std::size(grid), 0.3f, nullptr, &body);

  // A caller's list knows no push-out: the plain sweep, flattened.
  const std::vector<S_coll_volume*> list = {&body};
  const S_case listed[] = {
      {"overlapping",
       {0.5f, 1.2f, 0},
       {-1, 0, 0},
       true,
       {0.6708204f, 1.2f, 0},
       {1, 0, 0},
       0.0291796f},
      {"landing off its centre",
       {0.1f, 3, 0},
       {0, -3, 0},
       true,
       {0.1f, 1.6928203f, 0},
       {1, 0, 0},
       1.7087182f},
      {"landing straight on top", {0, 3, 0}, {0, -3, 0}, true, {0, 1.7f, 0}, {0, -1, 0}, 1.69f},
  };
  ExpectCases(World(), listed, std::size(listed), 0.3f, &list, &body);

  // A body falling straight onto the person comes to rest on top, not inside.
  S_vector rest;
  EXPECT_EQ(World().MoveSphere({0, 3, 0}, {0, -3, 0}, 0.3f, rest, nullptr, 0, 0), &body);
  EXPECT_NEAR(rest.y, 1.7f, 0.02f);
  EXPECT_NEAR(rest.x, 0.0f, 1e-4f);

  // Whatever the sweep, a character never pushes a mover up.
  fixtures::Lcg rng(11);
  auto f = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng.Below(10000)) / 10000.0f;
  };
  int hits = 0;
  for (int i = 0; i < 1000; ++i) {
    const S_vector from(f(-1.5f, 1.5f), f(-0.5f, 2.5f), f(-1.5f, 1.5f));
    const S_vector motion(f(-2, 2), f(-2, 2), f(-2, 2));
    S_vector normal;
    if (World().TestSphere(from, motion, 0.3f, nullptr, &normal, 0, 0) != &body) continue;
    ++hits;
    EXPECT_LE(normal.y, 0.0f) << i;
    if (World().TestSphereList(list, from, motion, 0.3f, nullptr, &normal, 0, 0)) {
      EXPECT_LE(normal.y, 0.0f) << i;
    }
  }
  EXPECT_GT(hits, 60);
}

TEST_F(SphereVolumes, EachWalkKnowsItsOwnShapes) {
  S_matrix to_world = Scaled({0, 1, 0}, 1, 0.5f), to_local = to_world.Inverse();
  struct S_shape {
    uint8_t shape;
    bool grid, list;
  } const shapes[] = {
      {kVolumeOrientedBox, true, true},     {kVolumeBox, true, true},
      {kVolumeCharacterSphere, true, true}, {kVolumeCylinder, true, false},
      {kVolumeSphere, true, true},          {kVolumeInsideBox, false, false},
      {kVolumeScaledBox, true, false},      {kVolumeChainPusher, false, false},
      {kVolumeSpecial, false, false},       {kVolumeListCylinder, false, true},
  };
  const S_vector from(-5, 1, 0), ahead(10, 0, 0);
  for (const S_shape& s : shapes) {
    S_coll_volume v = Volume(s.shape, {0, 1, 0}, 1);
    v.box_min = s.shape == kVolumeBox ? S_vector(-1, 0, -1) : S_vector(-1, -1, -1);
    v.box_max = s.shape == kVolumeBox ? S_vector(1, 2, 1) : S_vector(1, 1, 1);
    v.local_to_world = &to_world;
    v.world_to_local = &to_local;
    World().InsertObject(&v);
    const std::vector<S_coll_volume*> list = {&v};
    const int shape = s.shape;
    EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 0, kCollNoStatic),
              s.grid ? &v : nullptr)
        << shape;
    EXPECT_EQ(World().TestSphereList(list, from, ahead, 0.5f, nullptr, nullptr, 0, 0),
              s.list ? &v : nullptr)
        << shape;
    // Left out by the ignore list and by the object mask, whatever the shape.
    v.kind_bits = 8;
    World().SetIgnoredFrame(&v, nullptr);
    EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 0, kCollNoStatic), nullptr);
    EXPECT_EQ(World().TestSphereList(list, from, ahead, 0.5f, nullptr, nullptr, 0, 0), nullptr);
    World().SetIgnoredFrame(nullptr, nullptr);
    EXPECT_EQ(World().TestSphere(from, ahead, 0.5f, nullptr, nullptr, 8, kCollNoStatic), nullptr);
    EXPECT_EQ(World().TestSphereList(list, from, ahead, 0.5f, nullptr, nullptr, 8, 0), nullptr);
    World().RemoveObject(&v);
  }
}

TEST_F(SphereVolumes, SpheresAndCylindersByWalk) {
  S_coll_volume ball = Volume(kVolumeSphere, {0, 1, 0}, 1);
  S_filed filed_ball(World(), ball);
  const S_case grid[] = {
      {"ahead", {0, 1, -5}, {0, 0, 10}, true, {0, 1, -1.5f}, {0, 0, -1}, 12.25f},
      {"overlapping, turning away", {0, 1, -1.45f}, {0.9976f, 0, -0.069f}, false, {}, {}, 0},
  };
  ExpectCases(World(), grid, std::size(grid), 0.5f, nullptr, &ball);
  // The list walk has no direction check: the same slight overlap counts.
  const std::vector<S_coll_volume*> list = {&ball};
  S_vector centre;
  EXPECT_EQ(World().TestSphereList(list, {0, 1, -1.45f}, {0.9976f, 0, -0.069f}, 0.5f, &centre,
                                   nullptr, 0, 0),
            &ball);
  World().RemoveObject(&ball);

  // A cylinder lets vertical motion by and hides nothing behind it.
  S_coll_volume post = Volume(kVolumeCylinder, {0, 1, 0}, 1);
  S_coll_volume crate = Volume(kVolumeBox, {3, 1, 0}, 1.5f);
  crate.radius = 2.5f;
  crate.box_min = S_vector(2, 0, -2);
  crate.box_max = S_vector(4, 2, 2);
  S_filed filed_post(World(), post);
  S_filed filed_crate(World(), crate);
  const S_case posts[] = {
      {"into it", {-5, 1, 0}, {10, 0, 0}, true, {-1.5f, 1, 0}, {-1, 0, 0}, 12.25f},
      {"down through it", {0.2f, 5, 0}, {0, -8, 0}, false, {}, {}, 0},
  };
  ExpectCases(World(), posts, std::size(posts), 0.5f, nullptr, &post);
  EXPECT_EQ(World().TestSphere({-5, 1, 1.8f}, {10, 0, 0}, 0.5f, &centre, nullptr, 0, 0), &crate);
  EXPECT_TRUE(VecNear(centre, {1.5f, 1, 1.8f}));
}

TEST_F(SphereVolumes, TurnedAndScaledBoxesAnswerInWorldDistances) {
  // A box turned 45 degrees, and one of local half-size 1 scaled by 2.
  S_matrix turned = Scaled({0, 0, 10}, 1, 0.78539816f), turned_back = turned.Inverse();
  S_coll_volume oriented = Volume(kVolumeOrientedBox, {0, 1, 10}, 1.8f);
  oriented.box_min = S_vector(-1, 0, -1);
  oriented.box_max = S_vector(1, 2, 1);
  oriented.local_to_world = &turned;
  oriented.world_to_local = &turned_back;
  S_matrix big = Scaled({10, 0, 0}, 2), big_back = big.Inverse();
  S_coll_volume scaled = Volume(kVolumeScaledBox, {10, 1, 0}, 3);
  scaled.box_min = S_vector(-1, 0, -1);
  scaled.box_max = S_vector(1, 1, 1);
  scaled.local_to_world = &big;
  scaled.world_to_local = &big_back;
  S_filed filed_oriented(World(), oriented);
  S_filed filed_scaled(World(), scaled);

  const S_case turned_cases[] = {
      {"on a face",
       {-5, 1, 10.7f},
       {6, 0, 0},
       true,
       {-1.4213203f, 1, 10.7f},
       {-0.70710678f, 0, 0.70710678f},
       12.806951f},
      {"on top", {0, 5, 10}, {0, -10, 0}, true, {0, 2.5f, 10}, {0, 1, 0}, 6.25f},
  };
  ExpectCases(World(), turned_cases, std::size(turned_cases), 0.5f, nullptr, &oriented);
  // World box 8..12 by -2..2: a face met at 7.5 after 2.5 m; the upright
  // edge at (8, -2) met from 0.4 beside it at 7.7, and not by a motion that
  // ends 0.1 short of that (though inside the box's grown bounds).
  const S_case scaled_cases[] = {
      {"a face", {5, 1, 0}, {4, 0, 0}, true, {7.5f, 1, 0}, {-1, 0, 0}, 6.25f},
      {"an edge", {5, 1, -2.4f}, {3, 0, 0}, true, {7.7f, 1, -2.4f}, {-0.6f, 0, -0.8f}, 7.29f},
      {"ending short of the edge", {5, 1, -2.4f}, {2.6f, 0, 0}, false, {}, {}, 0},
      {"on top", {10, 5, 0}, {0, -4, 0}, true, {10, 2.5f, 0}, {0, 1, 0}, 6.25f},
  };
  ExpectCases(World(), scaled_cases, std::size(scaled_cases), 0.5f, nullptr, &scaled);
}

TEST_F(SphereVolumes, ChainsArePushedWhileTheFlagIsSetAndNeverHit) {
  C_hanging_chain chain;
  chain.elements.emplace_back();
  S_coll_volume& pusher = chain.elements[0].volume;
  pusher = Volume(kVolumeChainPusher, {0, 1, 0}, 1);
  pusher.owner = &chain;
  C_actor other;
  S_coll_volume not_a_chain = Volume(kVolumeChainPusher, {0, 1, 3}, 1);
  not_a_chain.owner = &other;
  S_filed filed_pusher(World(), pusher);
  S_filed filed_not_a_chain(World(), not_a_chain);
  const S_vector from(-5, 1, 0);
  EXPECT_EQ(World().TestSphere(from, {10, 0, 0}, 0.5f, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(chain.elements[0].accel.x, 0.0f);
  World().chain_push = 1;
  EXPECT_EQ(World().TestSphere(from, {10, 0, 0.1f}, 0.5f, nullptr, nullptr, 0, 0), nullptr);
  // 100 times the motion, scaled so that |x| is 5.
  EXPECT_NEAR(chain.elements[0].accel.x, 5.0f, 1e-5f);
  EXPECT_NEAR(chain.elements[0].accel.z, 0.05f, 1e-6f);
  // A pusher owned by anything but a chain is passed over.
  EXPECT_EQ(World().TestSphere({-5, 1, 3}, {10, 0, 0}, 0.5f, nullptr, nullptr, 0, 0), nullptr);
  World().chain_push = 0;
}

TEST_F(SphereVolumes, ASweepBeyondTheLowSideOfTheGridVisitsNoCell) {
  // Filed in the first column, though far off the grid.
  S_coll_volume far = SphereVolume({-100, 1, 0}, 1);
  S_coll_volume edge = SphereVolume({-39, 1, 0}, 1);
  S_filed filed_far(World(), far);
  S_filed filed_edge(World(), edge);
  EXPECT_EQ(World().TestSphere({-100, 1, -5}, {0, 0, 10}, 0.5f, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(World().TestSphere({-39, 1, -5}, {0, 0, 10}, 0.5f, nullptr, nullptr, 0, 0), &edge);
  // A line query looks there.
  const S_vector from(-100, 1, -5), dir(0, 0, 10);
  EXPECT_EQ(World().TestLine(&from, &dir, nullptr, nullptr, 0, 0), &far);
}
