// A human's three spheres moved through the world together: the contact
// chosen among them, the slide along it, the slow-down after an edge start,
// the iteration caps, hanging chains and the caller's volume list.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/objects/hanging_chain.h"
#include "tests/game/navigation/collision_fixture.h"

namespace {

using fixtures::HitMaterial;
using fixtures::S_draw;
using fixtures::MaterialFlags;
using fixtures::SphereVolume;
using fixtures::TreeKlzBuilder;
using fixtures::VecNear;

// Feet at the point: spheres of 0.4, 0.35 and 0.35 at 0.4, 1.15 and 1.4.
S_coll_body Body(const S_vector& feet, const S_vector& motion) {
  S_coll_body b;
  b.radii[0] = 0.4f;
  b.radii[1] = 0.35f;
  b.radii[2] = 0.35f;
  b.centres[0] = feet + S_vector(0, 0.4f, 0);
  b.centres[1] = feet + S_vector(0, 1.15f, 0);
  b.centres[2] = feet + S_vector(0, 1.4f, 0);
  b.body_motion = motion;
  b.object_mask = 2;
  return b;
}

// Two walls of material 1 and 2 meeting at the origin, the free wedge of
// the angle between them: wall 1 along -x at z = 0, wall 2 turned toward -z.
void Wedge(TreeKlzBuilder& b, float angle) {
  b.AddQuad({-20, -5, 0}, {-20, 5, 0}, {0, 5, 0}, {0, -5, 0}, MaterialFlags(1));
  const float x = -20 * std::cos(angle), z = -20 * std::sin(angle);
  b.AddQuad({0, -5, 0}, {0, 5, 0}, {x, 5, z}, {x, -5, z}, MaterialFlags(2));
}

// A floor (1), a wall facing -z at z = 5 over x -5..5 (2), and a beam across
// at head height, its face at z = -1.5 (3).
class HumanBody : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    TreeKlzBuilder b;
    b.Floor(-20, -20, 20, 20, 0, MaterialFlags(1));
    b.WallFacingMinusZ(-5, 5, 5, 0, 3, MaterialFlags(2));
    b.AddBox({-5, 1.45f, -2}, {5, 2, -1.5f}, MaterialFlags(3));
    Load(b.Bytes(4, 8));
    ASSERT_NE(World().Tree(), nullptr);
  }
};

}  // namespace

TEST_F(HumanBody, NothingInTheWayIsOneIteration) {
  S_coll_body b = Body({0, 0.1f, 0}, {0.5f, -0.015f, 0.5f});
  b.hit_elements[0] = &b;
  EXPECT_EQ(World().TestHumanBody(b), nullptr);
  EXPECT_TRUE(VecNear(b.final_centre, {0.5f, 0.485f, 0.5f}, 1e-6f));
  EXPECT_EQ(b.last_iteration, 0);
  EXPECT_EQ(b.hit_elements[0], nullptr);
}

TEST_F(HumanBody, AWallMetAtAnAngleIsFollowedOneHundredthOffIt) {
  S_coll_body b = Body({0, 0.1f, 3}, {1, -0.015f, 2});
  EXPECT_EQ(HitMaterial(World().TestHumanBody(b)), 2u);
  EXPECT_EQ(b.last_iteration, 1);
  EXPECT_EQ(HitMaterial(b.hit_elements[0]), 2u);
  EXPECT_EQ(b.hit_elements[1], b.hit_elements[0]);
  EXPECT_TRUE(VecNear(b.contact_normal, {0, 0, -1}, 1e-6f));
  // All of the x, the wall's z less the feet sphere and 0.01.
  EXPECT_TRUE(VecNear(b.final_centre, {1, 0.485f, 4.59f}, 1e-5f));
}

TEST_F(HumanBody, TheHeadMeetingABeamFirstDecidesForTheWholeBody) {
  S_coll_body b = Body({0, 0.1f, 0}, {0, -0.015f, -2});
  EXPECT_EQ(HitMaterial(World().TestHumanBody(b)), 3u);
  EXPECT_EQ(HitMaterial(b.hit_elements[0]), 3u);
  EXPECT_TRUE(VecNear(b.contact_normal, {0, 0, 1}, 1e-6f));
  EXPECT_EQ(b.last_iteration, 1);
  // Sphere 3 stops at 1.15 of the 2 m; then 0.01 back off the beam.
  EXPECT_TRUE(VecNear(b.final_centre, {0, 0.485f, -1.14f}, 1e-5f));
  // Where it touched: the beam's face at the head's height, 1.15 / 2 of the
  // way down the motion's 0.015.
  EXPECT_TRUE(VecNear(b.contact_point, {0, 1.5f - 0.015f * 0.575f, -1.5f}, 1e-5f));
}

TEST_F(HumanBody, AStartWithinReachOfAnEdgeSlowsTheRestToAFifth) {
  // Beside the wall's end, closer to its upright edge than the feet's
  // radius; the upper spheres far above everything.
  S_coll_body b = Body({5.2f, 0.1f, 4.8f}, {-0.2f, -0.015f, 0.3f});
  b.centres[1].y = b.centres[2].y = 20;
  S_vector x1, n1;
  ASSERT_EQ(HitMaterial(World().TestSphere(b.centres[0], b.body_motion, 0.4f, &x1, &n1, 2, 0)), 2u);
  ASSERT_EQ(g_coll_last_sq_dist, -1.0f);
  // The slide along the contact, lifted 0.01, then a fifth of it.
  const S_vector target = b.centres[0] + b.body_motion;
  const S_vector slide = (target - n1 * (n1.Dot(target) - n1.Dot(x1)) - x1) + n1 * 0.01f;
  EXPECT_EQ(HitMaterial(World().TestHumanBody(b)), 2u);
  EXPECT_EQ(b.last_iteration, 1);
  EXPECT_TRUE(VecNear(b.final_centre, x1 + slide / 5.0f, 1e-5f));

  // The head meets the wall's face later on: the feet's edge contact is
  // still the one chosen, but the last sphere that hit did not start at an
  // edge, so the slide keeps its speed.
  b = Body({5.2f, 0.1f, 4.8f}, {-0.2f, -0.015f, 0.3f});
  b.centres[1].y = 20;
  b.centres[2] = S_vector(4, 2, 4.45f);
  EXPECT_EQ(HitMaterial(World().TestHumanBody(b)), 2u);
  EXPECT_TRUE(VecNear(b.contact_normal, n1, 1e-6f));
  EXPECT_TRUE(VecNear(b.final_centre, x1 + slide, 1e-5f));
}

TEST_F(HumanBody, InAnAcuteCornerTheBodySettlesWithinTenIterations) {
  TreeKlzBuilder t;
  Wedge(t, 0.6981317f);  // 40 degrees
  Load(t.Bytes(4, 8));
  const float s = std::sin(0.6981317f), c = std::cos(0.6981317f);
  S_vector first;
  for (int i = 0; i < 6; ++i) {
    S_coll_body b = Body({-8, 0, -1.5f + 1e-6f * static_cast<float>(i)}, {12, 0, 1});
    World().TestHumanBody(b);
    EXPECT_LE(b.last_iteration, kCollHumanBodyIterations - 1);
    const S_vector& p = b.final_centre;
    EXPECT_GT(-p.z, 0.4f - 1e-3f) << i;
    EXPECT_GT(-s * p.x + c * p.z, 0.4f - 1e-3f) << i;
    if (i == 0) first = p;
    EXPECT_TRUE(VecNear(p, first, 0.05f)) << i;
  }
}

TEST_F(HumanBody, TenContactsEndTheMoveAtTheLastOne) {
  TreeKlzBuilder t;
  Wedge(t, 0.17453293f);  // 10 degrees: every slide meets the other wall
  Load(t.Bytes(4, 8));
  S_coll_body b = Body({-20, 0, -1}, {25, 0, 0.2f});
  ASSERT_NE(World().TestHumanBody(b), nullptr);
  EXPECT_EQ(b.last_iteration, kCollHumanBodyIterations - 1);
  for (void* e : b.hit_elements) EXPECT_NE(e, nullptr);
  const float s = std::sin(0.17453293f), c = std::cos(0.17453293f);
  EXPECT_GT(-b.final_centre.z, 0.4f - 1e-3f);
  EXPECT_GT(-s * b.final_centre.x + c * b.final_centre.z, 0.4f - 1e-3f);
}

TEST_F(HumanBody, OnlyTheFeetPushHangingChainsAndTheOwnVolumeIsIgnored) {
  C_hanging_chain low, high;
  low.elements.emplace_back();
  high.elements.emplace_back();
  S_coll_volume& at_feet = low.elements[0].volume;
  S_coll_volume& at_head = high.elements[0].volume;
  at_feet = SphereVolume({0, 0.5f, -1}, 0.3f);
  at_head = SphereVolume({3, 1.5f, -1}, 0.3f);
  at_feet.shape = at_head.shape = kVolumeChainPusher;
  at_feet.owner = &low;
  at_head.owner = &high;
  World().InsertObject(&at_feet);
  World().InsertObject(&at_head);
  S_coll_body feet = Body({0, 0.1f, 0}, {0, -0.015f, -1});
  feet.centres[2] = S_vector(3, 1.5f, 0);  // the head walks through the other chain
  EXPECT_EQ(World().TestHumanBody(feet), nullptr);
  EXPECT_NE(low.elements[0].accel.z, 0.0f);
  EXPECT_EQ(high.elements[0].accel.z, 0.0f);
  EXPECT_EQ(World().chain_push, 0);

  // The body's own volume stands where it starts.
  S_coll_volume own = SphereVolume({0, 0.5f, 0.1f}, 0.4f);
  own.shape = kVolumeCharacterSphere;
  World().InsertObject(&own);
  S_coll_body b = Body({0, 0.1f, 0}, {0.5f, -0.015f, 0.5f});
  World().TestHumanBody(b);
  EXPECT_EQ(b.hit_elements[0], &own);
  World().SetIgnoredFrame(&own, nullptr);
  b = Body({0, 0.1f, 0}, {0.5f, -0.015f, 0.5f});
  EXPECT_EQ(World().TestHumanBody(b), nullptr);
  EXPECT_TRUE(VecNear(b.final_centre, {0.5f, 0.485f, 0.5f}, 1e-6f));
  World().SetIgnoredFrame(nullptr, nullptr);
  World().RemoveObject(&own);
  World().RemoveObject(&at_feet);
  World().RemoveObject(&at_head);
}

TEST_F(HumanBody, AgainstACallersVolumesAtMostFourIterationsAndOnlyTheFinalCentre) {
  // A wagon's side wall: a thin box from z = 2.
  S_matrix to_world;
  to_world.Identity();
  to_world.SetPos({0, 0, 2});
  const S_matrix to_local = to_world.Inverse();
  S_coll_volume side;
  side.shape = kVolumeOrientedBox;
  side.box_min = S_vector(-5, 0, 0);
  side.box_max = S_vector(5, 3, 0.2f);
  side.local_to_world = &to_world;
  side.world_to_local = &to_local;
  const std::vector<S_coll_volume*> parts = {&side};
  S_coll_body b = Body({0, 0.1f, 0}, {1, -0.015f, 2});
  b.contact_normal = S_vector(7, 7, 7);
  b.last_iteration = 77;
  EXPECT_EQ(World().TestHumanVolume(b, parts), &side);
  EXPECT_TRUE(VecNear(b.final_centre, {1, 0.485f, 1.59f}, 1e-5f));
  EXPECT_NEAR(b.contact_point.z, 2.0f, 1e-5f) << "on the wall's face";
  EXPECT_EQ(b.contact_normal, S_vector(7, 7, 7));
  EXPECT_EQ(b.last_iteration, 77);
  EXPECT_EQ(b.hit_elements[0], nullptr);

  // Boxed in by four sides, each slide meets another: four iterations, and
  // the body ends inside the box.
  S_coll_volume back = side, left = side, right = side;
  S_matrix back_world = to_world, left_world, right_world;
  back_world.SetPos({0, 0, -2.2f});
  S_matrix back_local = back_world.Inverse();
  back.local_to_world = &back_world;
  back.world_to_local = &back_local;
  left_world.Identity();
  left_world.SetRow(0, {0, 0, 1});
  left_world.SetRow(2, {-1, 0, 0});
  left_world.SetPos({-1, 0, 0});
  right_world = left_world;
  right_world.SetPos({1.2f, 0, 0});
  S_matrix left_local = left_world.Inverse(), right_local = right_world.Inverse();
  left.local_to_world = &left_world;
  left.world_to_local = &left_local;
  right.local_to_world = &right_world;
  right.world_to_local = &right_local;
  const std::vector<S_coll_volume*> cell = {&side, &back, &left, &right};
  b = Body({0, 0.1f, 0}, {30, -0.015f, 20});
  EXPECT_NE(World().TestHumanVolume(b, cell), nullptr);
  EXPECT_LT(std::fabs(b.final_centre.x), 1.0f);
  EXPECT_LT(std::fabs(b.final_centre.z), 2.0f);

  // Wedged between two wall volumes every iteration meets both walls: the
  // callback hears all three spheres of four iterations, no more.
  S_matrix wall1, wall2;
  wall1.Identity();
  wall2.Identity();
  const float a = 0.6981317f;  // 40 degrees
  wall2.SetRot3(S_quat(std::cos(a / 2), 0, std::sin(a / 2), 0));
  const S_matrix wall1_back = wall1.Inverse(), wall2_back = wall2.Inverse();
  S_coll_volume one = side, two = side;
  one.box_min = S_vector(-20, -5, 0);
  one.box_max = S_vector(0, 5, 0.2f);
  two.box_min = S_vector(-20, -5, -0.2f);
  two.box_max = S_vector(0, 5, 0);
  one.local_to_world = &wall1;
  one.world_to_local = &wall1_back;
  two.local_to_world = &wall2;
  two.world_to_local = &wall2_back;
  const std::vector<S_coll_volume*> wedge = {&one, &two};
  static int heard = 0;
  heard = 0;
  World().SetIgnoredFrame(nullptr, [](S_coll_volume*, void*) { ++heard; });
  b = Body({-8, 0, -1.5f}, {12, 0, 1});
  EXPECT_NE(World().TestHumanVolume(b, wedge), nullptr);
  World().SetIgnoredFrame(nullptr, nullptr);
  EXPECT_EQ(heard, 3 * kCollHumanVolumeIterations);
  const float s = std::sin(a), c = std::cos(a);
  EXPECT_GT(-b.final_centre.z, 0.4f - 1e-3f);
  EXPECT_GT(-s * b.final_centre.x + c * b.final_centre.z, 0.4f - 1e-3f);
}

TEST_F(HumanBody, TheVolumesGatheredOnceForTheSpheresAnswerAsEachSphereSweepingAlone) {
  // A crowd of people and volumes of every shape and size about the floor,
  // the wall and the beam, some moved and re-filed before each body; bodies
  // standing and lying, still, stepping and running far, with masks, an own
  // volume ignored and the grid walked both ways. The answers, every
  // iteration's element and the last squared distance agree to the bit.
  constexpr int kVolumes = 150;
  S_draw draw;
  fixtures::S_volume_crowd crowd(
      World(), draw, kVolumes,
      {kVolumeCharacterSphere, kVolumeCharacterSphere, kVolumeSphere, kVolumeBox,
       kVolumeOrientedBox, kVolumeCylinder},
      {0.05f, 3, 8, 0.2f, 1.5f, 12, 2, 0.6f});
  std::vector<S_coll_volume>& volumes = crowd.volumes;
  const auto bits = [](const S_vector& v) {
    uint32_t b[3];
    std::memcpy(b, &v, sizeof b);
    return std::vector<uint32_t>(b, b + 3);
  };
  int volume_hits = 0, slides = 0;
  for (int n = 0; n < 600; ++n) {
    for (int k = 0; k < 4; ++k) {
      const auto i = static_cast<size_t>(draw.Below(kVolumes));
      crowd.Place(draw, i);
      World().UpdateObject(&volumes[i]);
    }
    const S_vector feet(draw.Range(-10, 10), draw.Range(0, 0.3f), draw.Range(-10, 10));
    const float reach = draw.Unit() < 0.2f ? 8.0f : 0.6f;
    S_vector motion(draw.Range(-reach, reach), draw.Range(-0.3f, 0.1f), draw.Range(-reach, reach));
    if (draw.Unit() < 0.05f) motion = S_vector(0, 0, 0);
    S_coll_body body = Body(feet, motion);
    if (draw.Unit() < 0.25f) {
      // Lying: three spheres along the body.
      const S_vector along(draw.Range(-0.5f, 0.5f), 0, draw.Range(-0.5f, 0.5f));
      body.radii[1] = body.radii[2] = 0.4f;
      body.centres[1] = body.centres[0] + along;
      body.centres[2] = body.centres[0] - along;
    }
    const float mask_draw = draw.Unit();
    body.object_mask = mask_draw < 0.2f ? 0u : (mask_draw < 0.9f ? 2u : kCollNoObjects);
    body.skip_flags = draw.Unit() < 0.1f ? kCollNoStatic : 0u;
    S_coll_volume* own = draw.Unit() < 0.5f ? &volumes[static_cast<size_t>(draw.Below(kVolumes))]
                                            : nullptr;
    World().reach_walk = draw.Unit() < 0.7f;
    S_coll_body answer[2] = {body, body};
    void* hit[2];
    float last[2];
    for (int shared = 0; shared < 2; ++shared) {
      World().share_body_volumes = shared == 1;
      World().SetIgnoredFrame(own, nullptr);
      g_coll_last_sq_dist = 7;
      hit[shared] = World().TestHumanBody(answer[shared]);
      last[shared] = g_coll_last_sq_dist;
      World().SetIgnoredFrame(nullptr, nullptr);
    }
    World().share_body_volumes = true;
    World().reach_walk = true;
    const S_coll_body& a = answer[0];
    const S_coll_body& b = answer[1];
    EXPECT_EQ(hit[0], hit[1]) << "body " << n;
    EXPECT_EQ(std::bit_cast<uint32_t>(last[0]), std::bit_cast<uint32_t>(last[1])) << "body " << n;
    EXPECT_EQ(bits(a.final_centre), bits(b.final_centre)) << "body " << n;
    EXPECT_EQ(bits(a.contact_point), bits(b.contact_point)) << "body " << n;
    EXPECT_EQ(bits(a.contact_normal), bits(b.contact_normal)) << "body " << n;
    EXPECT_EQ(a.last_iteration, b.last_iteration) << "body " << n;
    for (int i = 0; i < kCollHumanBodyIterations; ++i)
      EXPECT_EQ(a.hit_elements[i], b.hit_elements[i]) << "body " << n << " iteration " << i;
    for (void* e : a.hit_elements) volume_hits += CollHitIsVolume(e) ? 1 : 0;
    slides += a.last_iteration > 0 ? 1 : 0;
  }
  // The bodies met volumes, and slid on after them.
  EXPECT_GT(volume_hits, 150);
  EXPECT_GT(slides, 300);
  crowd.RemoveAll(World());
}
