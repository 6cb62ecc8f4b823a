// The body's contacts: a car with a collision tree (one node round the body,
// a front and a rear sphere on the right side) against walls of boxes and a
// moving sphere volume with an owner, the pass called directly after a move,
// and the whole step driving into a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/framework/actor.h"
#include "game/vehicle/surface_table.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::S_car_part;
using fixtures::VecNear;
using vehicle_test::VehicleWorldTest;

std::vector<S_car_part> TreeCarParts() {
  std::vector<S_car_part> parts = fixtures::MinimalCarParts();
  const S_vector big(2.3f, 2.3f, 2.3f), ball(0.3f, 0.3f, 0.3f);
  parts.push_back({"dummy", "BODYCOL0", "", {0, 0.6f, 0}, -big, big, ""});
  parts.push_back({"dummy", "SPHF", "BODYCOL0", {0.9f, 0, 1.9f}, -ball, ball, ""});
  parts.push_back({"dummy", "SPHR", "BODYCOL0", {0.9f, 0, -1.9f}, -ball, ball, ""});
  return parts;
}

// What the hooks heard.
struct S_heard {
  std::vector<S_vector> impact_points;
  std::vector<C_actor*> impact_others;
  int filtered = 0;
  int rigid_contacts = 0;
  std::vector<S_vector> passed_impulses;
  bool rigid = false;
};
S_heard g_heard;

const S_coll_hit* CountFilter(void*, const S_coll_hit* e, const S_vector&, const S_vector&) {
  ++g_heard.filtered;
  return e;
}
void RecordImpact(void*, const S_vector&, const S_vector&, const S_vector& point, float,
                  const S_vector&, C_actor* other, const S_coll_hit*, int32_t) {
  g_heard.impact_points.push_back(point);
  g_heard.impact_others.push_back(other);
}
bool AnswerRigid(void*, const S_coll_hit*, int32_t) { return g_heard.rigid; }
void CountRigidContact(void*, const S_coll_hit*, const S_vector&, const S_vector&,
                       const S_vector&) {
  ++g_heard.rigid_contacts;
}
bool HumanBody(void*, const S_coll_hit*, const S_vector&, const S_vector&, S_vector* offset,
               S_vector* velocity, float* mass, S_vector* inertia, float* factor, uint8_t* push) {
  *offset = *velocity = *inertia = S_vector(0, 0, 0);
  *mass = 80.0f;
  *factor = -1.0f;
  *push = 0;
  return true;
}
void RecordPassed(void*, const S_coll_hit*, const S_vector&, const S_vector& impulse,
                  const S_vector&, float) {
  g_heard.passed_impulses.push_back(impulse);
}

class Collisions : public VehicleWorldTest {
protected:
  void SetUp() override {
    VehicleWorldTest::SetUp();
    g_heard = S_heard();
    S_vehicle_surface ground;
    ground.friction = 0.5f;
    ground.bounce = 1.0f;
    SetSurfaceTable({ground});
  }
  void TearDown() override {
    ClearSurfaceTable();
    VehicleWorldTest::TearDown();
  }
  // The floor with a wall at z 10 and a box along x 1.2..2 for z < -10.
  void Walls() {
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    b.WallFacingMinusZ(-50, 50, 10, 0, 3);
    b.AddBox({1.2f, 0, -40}, {2, 3, -10});
    Load(b.Bytes(5, 10));
  }
  // The tree car at pos, hooked, with velocity; the previous body matrix
  // `moved` behind the current one.
  C_vehicle& Moving(const S_vector& pos, const S_vector& velocity, const S_vector& moved) {
    for (auto& earlier : vehicles_) earlier->GameDone();  // their volumes out of the way
    C_vehicle& v = Place(pos, 0.0f, TreeCarParts());
    v.SetFilterPartContactHook(CountFilter);
    v.SetOnImpactHook(RecordImpact);
    v.SetIsRigidContactHook(AnswerRigid);
    v.SetOnRigidContactHook(CountRigidContact);
    v.SetGetContactBodyHook(HumanBody);
    v.SetApplyContactImpulseHook(RecordPassed);
    v.features &= ~(kFeatureDeform | kFeatureDamage);
    v.motion.velocity = velocity;
    v.motion.speed = velocity.Length();
    v.motion.prev_body_matrix = v.motion.body_matrix;
    v.motion.prev_body_matrix.SetPos(v.motion.body_matrix.GetPos() - moved);
    return v;
  }
  static bool Collide(C_vehicle& v, S_vector& push_static, S_vector& push_moving, float& max) {
    push_static = push_moving = S_vector(0, 0, 0);
    S_vector max_vec(0, 0, 0);
    S_vehicle_body_test body;
    return v.CollideParts(v.collisions.coll_nodes, push_static, push_moving, max, max_vec, body,
                          20);
  }
  // The velocity of the body's point p.
  static S_vector PointVelocity(const C_vehicle& v, const S_vector& p) {
    return v.motion.velocity - v.motion.spin.Cross(p - v.motion.com_world);
  }
};

TEST_F(Collisions, AHeadOnImpactStopsOrReboundsThePointByTheBounce) {
  struct Case {
    float bounce, normal_after;
  };
  for (const Case& c : {Case{1.0f, 0.0f}, Case{2.0f, 10.0f}, Case{1.5f, 5.0f}}) {
    SCOPED_TRACE(c.bounce);
    Walls();
    C_vehicle& v = Moving(S_vector(-0.9f, 0.5f, 8.0f), S_vector(0, 0, 10), S_vector(0, 0, 0.4f));
    v.collisions.own_contact_coefficients = 1;
    v.collisions.own_bounce = c.bounce;
    v.collisions.own_friction = 0.5f;
    S_vector ps, pm;
    float max = 0.0f;
    EXPECT_TRUE(Collide(v, ps, pm, max));
    ASSERT_EQ(g_heard.impact_points.size(), 1u);
    const S_vector point = g_heard.impact_points[0];
    EXPECT_TRUE(VecNear(point, S_vector(0, 1.1f, 9.8f), 1e-3f));
    // The contact point now moves off the wall as fast as the bounce says.
    EXPECT_NEAR(-PointVelocity(v, point).z, c.normal_after, 1e-3f);
    EXPECT_GT(max, 0.0f);
    EXPECT_EQ(ps, S_vector(0, 0, 0));  // it did not start inside
    EXPECT_EQ(g_heard.impact_others[0], nullptr);
    g_heard = S_heard();
  }
}

TEST_F(Collisions, AlongAWallTheLeadingSphereTakesTheImpulseFirst) {
  struct Case {
    float dir;  // +1 forwards, -1 backwards
  };
  for (const Case& c : {Case{1.0f}, Case{-1.0f}}) {
    SCOPED_TRACE(c.dir);
    Walls();
    C_vehicle& v = Moving(S_vector(0.05f, 0.5f, -25), S_vector(5, 0, 25 * c.dir),
                          S_vector(0.1f, 0, 0.5f * c.dir));
    S_vector ps, pm;
    float max = 0.0f;
    EXPECT_TRUE(Collide(v, ps, pm, max));
    ASSERT_FALSE(g_heard.impact_points.empty());
    EXPECT_GT(g_heard.impact_points[0].z * c.dir, -25.0f * c.dir);  // the leading end
    EXPECT_LT(v.motion.velocity.x, 5.0f);
    g_heard = S_heard();
  }
}

TEST_F(Collisions, ANodeThatHitsNothingLeavesItsSpheresUntested) {
  Walls();
  C_vehicle& v = Moving(S_vector(0, 20, 0), S_vector(0, 0, 10), S_vector(0, 0, 0.2f));
  S_vector ps, pm;
  float max = 0.0f;
  EXPECT_FALSE(Collide(v, ps, pm, max));
  EXPECT_EQ(g_heard.filtered, 0);
  // Low enough for the node to touch the floor but not the spheres: tested, no contact.
  C_vehicle& low = Moving(S_vector(0, 0.5f, 0), S_vector(0, 0, 10), S_vector(0, 0, 0.2f));
  EXPECT_FALSE(Collide(low, ps, pm, max));
  EXPECT_EQ(g_heard.filtered, 0);
  EXPECT_EQ(max, 0.0f);
}

TEST_F(Collisions, ASphereStartingInsideIsPushedOutOnlyBeyondFiveCentimetres) {
  struct Case {
    float inside;  // how deep the sphere's surface starts in the wall
    bool pushed;
  };
  for (const Case& c : {Case{0.2f, true}, Case{0.03f, false}}) {
    SCOPED_TRACE(c.inside);
    Walls();
    // The front sphere's surface is at z + 2.2.
    C_vehicle& v =
        Moving(S_vector(-0.9f, 0.5f, 7.8f + c.inside), S_vector(0, 0, 1), S_vector(0, 0, 0.001f));
    S_vector ps, pm;
    float max = 0.0f;
    EXPECT_TRUE(Collide(v, ps, pm, max));
    if (c.pushed) {
      EXPECT_LT(ps.z, -0.05f);
      EXPECT_NEAR(ps.x, 0.0f, 1e-4f);
    } else {
      EXPECT_EQ(ps, S_vector(0, 0, 0));
    }
  }
}

TEST_F(Collisions, AMovingBodyTakesTheImpulseOrIsAWallAsTheOwnerDecides) {
  Walls();
  fixtures::SpecialVolumeListener human;
  S_coll_volume body = fixtures::SphereVolume(S_vector(0, 1.1f, -5.0f), 0.4f);
  body.owner = &human;
  World().InsertObject(&body);
  for (const bool rigid : {false, true}) {
    SCOPED_TRACE(rigid);
    g_heard = S_heard();
    g_heard.rigid = rigid;
    // The front sphere reaches the body.
    C_vehicle& v = Moving(S_vector(-0.9f, 0.5f, -7.5f), S_vector(0, 0, 10), S_vector(0, 0, 0.3f));
    const float mass = v.motion.mass;
    S_vector ps, pm;
    float max = 0.0f;
    EXPECT_TRUE(Collide(v, ps, pm, max));
    ASSERT_EQ(g_heard.impact_others.size(), 1u);
    if (rigid) {
      EXPECT_EQ(g_heard.impact_others[0], nullptr);
      EXPECT_EQ(g_heard.rigid_contacts, 1);
      EXPECT_TRUE(g_heard.passed_impulses.empty());
    } else {
      EXPECT_EQ(g_heard.impact_others[0], &human);
      EXPECT_EQ(g_heard.rigid_contacts, 0);
      ASSERT_EQ(g_heard.passed_impulses.size(), 1u);
      const S_vector p = g_heard.passed_impulses[0];
      EXPECT_GT(p.z, 0.0f);  // the body is shoved ahead
      // The car loses what it passed on (factor -1).
      EXPECT_NEAR(v.motion.velocity.z, 10.0f - p.z / mass, 1e-3f);
      EXPECT_NEAR(max, p.Length(), 1e-3f);
    }
  }
  World().RemoveObject(&body);
}

TEST_F(Collisions, ACarDrivenIntoAWallStaysOutsideIt) {
  Walls();
  C_vehicle& v = Place(S_vector(-0.9f, 0.3f, 2), 0.0f, TreeCarParts());
  Run(v, 30);
  v.SetVelocity(S_vector(0, 0, 12));
  bool collided = false;
  for (int f = 0; f < 60; ++f) {
    Run(v, 1);
    collided = collided || v.motion.collided;
    // The front sphere never goes deep into the wall, however the car turns.
    const S_vector front = S_vector(0.9f, 0.6f, 1.9f) * v.motion.body_matrix;
    EXPECT_LT(front.z + 0.3f, 10.05f);
  }
  EXPECT_TRUE(collided);
  EXPECT_LT(v.motion.velocity.z, 1.0f);
}

TEST_F(Collisions, PushesFromOutsideMoveAndTurnTheBodyAsTheirFlagsSay) {
  C_vehicle& v = Place(S_vector(0, 10, 0), 0.0f, TreeCarParts());
  S_vehicle_motion_state& m = v.motion;
  const S_vector side = m.com_world + S_vector(0, 0, 1);  // 1 m ahead of the centre
  const S_vector j(m.mass, 0, 0);                         // 1 m/s sideways
  struct Case {
    uint32_t flags;
    S_vector scale;
    bool linear, yaw;
  };
  const Case cases[] = {{0, {1, 1, 1}, true, true},
                        {kPushNoLinear, {1, 1, 1}, false, true},
                        {kPushNoAngular, {1, 1, 1}, true, false},
                        {0, {1, 0, 1}, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    m.velocity = m.spin = S_vector(0, 0, 0);
    m.keep_awake = 0;
    v.AddImpulse(j, side, c.flags, c.scale);
    EXPECT_NEAR(m.velocity.x, c.linear ? 1.0f : 0.0f, 1e-5f);
    EXPECT_EQ(std::fabs(m.spin.y) > 1e-4f, c.yaw);
    EXPECT_EQ(m.keep_awake, 1);
  }
  // A rail vehicle's push: only while approaching, with 10% to spare.
  for (const float vz : {-2.0f, 2.0f}) {
    m.velocity = S_vector(0, 0, vz);
    m.spin = S_vector(0, 0, 0);
    v.PushFromContact(m.com_world, S_vector(0, 0, -1), S_vector(0, 0, 0));
    EXPECT_NEAR(m.velocity.z, vz < 0.0f ? -0.1f * vz : vz, 1e-4f);
  }
}

TEST_F(Collisions, ASphereStuckInAWallIsPushedOutByTheNextStep) {
  struct Case {
    uint8_t touched_before;
    bool pushed;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(static_cast<int>(c.touched_before));
    Walls();
    // The front sphere's surface 0.2 m into the wall at z 10.
    C_vehicle& v = Place(S_vector(-0.9f, 0.3f, 8.0f), 0.0f, TreeCarParts());
    v.features &= ~(kFeatureDeform | kFeatureDamage);
    v.motion.weight_force = S_vector(0, 0, 0);
    v.motion.velocity = S_vector(0, 0, 1);
    v.motion.collided = c.touched_before;
    const float z = v.motion.position.z;
    v.SubStep(0.02f, 0.0f, 0.0f);
    EXPECT_TRUE(v.motion.collided);
    if (c.pushed)
      EXPECT_LT(v.motion.position.z, z - 0.15f);
    else
      EXPECT_GT(v.motion.position.z, z - 0.05f);
  }
}

}  // namespace
