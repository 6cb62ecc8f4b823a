// Wheel ground contact and suspension on the yard's floor: where a sound and
// a punctured wheel sit, a typed tyre on ground it has no curve for, the
// bump stop's one impulse per compression, the contact filter and the
// platform flag; and a car climbing a kerb onto a pavement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::VecNear;
using vehicle_test::kPatchTyreKey;
using vehicle_test::kYardPatchMaterial;
using vehicle_test::VehicleWorldTest;

class Wheels : public VehicleWorldTest {
protected:
  static S_vector Down(const C_vehicle& v) { return -v.motion.axis_up; }
  // Two updates without bump stops: the second sees no change of extension,
  // so no damping (a first update after a move may rebound off the ground).
  static S_vector Update2(C_vehicle& v) {
    v.UpdateWheels(0.02f, Down(v), false);
    return v.UpdateWheels(0.02f, Down(v), false);
  }
  // Moves the placed car's frame and reads the placement back.
  static void MoveTo(C_vehicle& v, const S_vector& pos) {
    SetFramePos(v.model, pos);
    v.model->Update();
    v.SyncFromFrame();
  }
};

int g_impacts = 0;
void CountImpact(void*, const S_vector&, const S_vector&, const S_vector&, float, const S_vector&,
                 C_actor*, const S_coll_hit*, int32_t) {
  ++g_impacts;
}
const S_coll_hit* NoWheelContact(void*, const S_coll_hit*, int32_t) { return nullptr; }

TEST_F(Wheels, AWheelSitsItsRadiusAboveTheGroundAndAPuncturedOneLower) {
  for (const bool punctured : {false, true}) {
    SCOPED_TRACE(punctured);
    C_vehicle& v = Place(S_vector(0, 0.1f, 0));
    S_vehicle_wheel& w = *v.wheels[1];
    if (punctured) w.flags |= kWheelPunctured;
    const S_vector rolled = Update2(v);
    EXPECT_TRUE(w.flags & kWheelTouching);
    EXPECT_NEAR(w.contact_point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(w.centre.y, punctured ? 0.8f * 0.33f : 0.33f, 1e-5f);
    EXPECT_NEAR(w.flat_radius, 0.8f * w.radius, 1e-6f);
    // The lower wheel rises less into its mount: more travel left, less load.
    const float e = 0.33f + 0.1f - w.centre.y;
    EXPECT_NEAR(w.extension, e, 1e-5f);
    EXPECT_NEAR(w.spring_force, (0.2f - e) * w.spring_rate, 0.5f);
    EXPECT_TRUE(VecNear(w.roll_dir, S_vector(0, 0, 1)));
    EXPECT_TRUE(VecNear(rolled, S_vector(0, 0, 4)));
  }
}

TEST_F(Wheels, ATypedTyreTouchesOnlyTheGroundItHasACurveFor) {
  C_vehicle& v = Place(S_vector(30, 0.1f, 0));  // on the patch
  for (S_vehicle_wheel* w : v.wheels) {
    w->tyre_key = kPatchTyreKey;
    w->tyre_index = FindTyreType(kPatchTyreKey);
  }
  S_vehicle_wheel& w = *v.wheels[0];
  Update2(v);
  EXPECT_TRUE(w.flags & kWheelTouching);
  EXPECT_EQ(w.surface, static_cast<int32_t>(kYardPatchMaterial));
  EXPECT_EQ(w.curve_index, 0);
  // A new surface starts a new bump period at once.
  EXPECT_EQ(w.bump_distance, w.bump_period_a + w.bump_period_b + 1.0f);

  // On the yard it hangs at full travel, though the surface is recorded.
  MoveTo(v, S_vector(0, 0.1f, 0));
  Update2(v);
  EXPECT_FALSE(w.flags & kWheelTouching);
  EXPECT_EQ(w.surface, 0);
  EXPECT_EQ(w.curve_index, -1);
  EXPECT_NEAR(w.centre.y, 0.33f + 0.1f - 0.2f, 1e-5f);
  EXPECT_NEAR(w.extension, 0.2f, 1e-5f);
  EXPECT_TRUE(VecNear(w.roll_dir, v.motion.axis_forward));

  // A wheel without a valid tyre never touches.
  MoveTo(v, S_vector(30, 0.1f, 0));
  w.tyre_key = -1;
  Update2(v);
  EXPECT_FALSE(w.flags & kWheelTouching);
  EXPECT_TRUE(v.wheels[1]->flags & kWheelTouching);
}

TEST_F(Wheels, TheBumpStopPushesOncePerCompressionAndOnlyIntoTheGround) {
  C_vehicle& v = Place(S_vector(0, -0.1f, 0));  // mounts below the wheels' tops
  v.SetOnImpactHook(CountImpact);
  S_vehicle_motion_state& m = v.motion;
  g_impacts = 0;

  m.velocity = S_vector(0, -2, 0);
  v.UpdateWheels(0.02f, Down(v), true);
  EXPECT_EQ(g_impacts, 4);
  // Each corner's push alone would stop the fall at its corner; all four
  // come from the same start, so together they throw the body up, untwisted.
  const S_vector r = v.wheels[0]->contact_point - m.com_world;
  const float den = 1.0f / m.mass + r.x * r.x * m.inv_inertia[2] + r.z * r.z * m.inv_inertia[0];
  EXPECT_NEAR(m.velocity.y, -2.0f + 4.0f * (2.0f / den) / m.mass, 1e-3f);
  EXPECT_TRUE(VecNear(m.spin, S_vector(0, 0, 0), 1e-4f));
  for (const S_vehicle_wheel* w : v.wheels) {
    EXPECT_TRUE(w->flags & kWheelBumpStop);
    EXPECT_EQ(w->extension, 0.0f);
  }
  m.velocity = S_vector(0, -2, 0);
  v.UpdateWheels(0.02f, Down(v), true);
  EXPECT_EQ(g_impacts, 4);
  EXPECT_EQ(m.velocity.y, -2.0f);

  // Off the stop and onto it again: one more push each.
  MoveTo(v, S_vector(0, 0.1f, 0));
  v.UpdateWheels(0.02f, Down(v), true);
  for (const S_vehicle_wheel* w : v.wheels) EXPECT_FALSE(w->flags & kWheelBumpStop);
  MoveTo(v, S_vector(0, -0.1f, 0));
  v.UpdateWheels(0.02f, Down(v), true);
  EXPECT_EQ(g_impacts, 8);

  // Moving out of the ground, or with the stops off, nothing is pushed.
  struct Case {
    float vy;
    bool stops;
  };
  for (const Case c : {Case{1.0f, true}, Case{-2.0f, false}}) {
    MoveTo(v, S_vector(0, 0.1f, 0));
    v.UpdateWheels(0.02f, Down(v), true);
    MoveTo(v, S_vector(0, -0.1f, 0));
    m.velocity = S_vector(0, c.vy, 0);
    v.UpdateWheels(0.02f, Down(v), c.stops);
    EXPECT_EQ(g_impacts, 8);
    EXPECT_EQ(m.velocity.y, c.vy);
  }
}

TEST_F(Wheels, TheOwnerFilterAndThePlatformFlag) {
  C_vehicle& v = Place(S_vector(0, 0.1f, 0));
  v.SetFilterWheelContactHook(NoWheelContact);
  v.UpdateWheels(0.02f, Down(v), false);
  for (const S_vehicle_wheel* w : v.wheels) {
    EXPECT_FALSE(w->flags & kWheelTouching);
    EXPECT_EQ(w->contact_element, nullptr);
  }
  v.SetFilterWheelContactHook(nullptr);
  // While the platform flag is set every wheel asks for its own ground.
  v.motion.state_flags |= kVehiclePlatformContact;
  v.UpdateWheels(0.02f, Down(v), false);
  for (const S_vehicle_wheel* w : v.wheels) EXPECT_TRUE(w->flags & kWheelTouching);
}

}  // namespace

namespace {

// A street (material 7) and, 10 m north, a pavement (material 8) a kerb of
// 0.15 m up; tyres with a grip curve for both (key 6), and for the street
// only (key 7).
constexpr uint32_t kStreetMaterial = 7, kPavementMaterial = 8;
constexpr int32_t kKerbTyre = 6, kStreetOnlyTyre = 7;

class Kerb : public Wheels {
protected:
  void SetUp() override {
    Wheels::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 10, 0, kStreetMaterial << 24);
    b.WallFacingMinusZ(-50, 50, 10, 0, 0.15f, kPavementMaterial << 24);
    b.Floor(-50, 10, 50, 50, 0.15f, kPavementMaterial << 24);
    Load(b.Bytes(5, 10));
    FreeTyreTable();
    ASSERT_TRUE(
        InstallTyreTable({S_tyre_type{static_cast<uint32_t>(kKerbTyre),
                                      "street",
                                      {GripCurve(kStreetMaterial), GripCurve(kPavementMaterial)}},
                          S_tyre_type{static_cast<uint32_t>(kStreetOnlyTyre),
                                      "street only",
                                      {GripCurve(kStreetMaterial)}}}));
  }
  // The minimal car with the sample sedan's body box and contact spheres
  // (tools/sample_data/models.txt), low at the front.
  static std::vector<fixtures::S_car_part> SedanParts() {
    std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
    auto dummy = [&](const char* name, const char* parent, S_vector pos, float half) {
      fixtures::S_car_part p;
      p.name = name;
      p.parent = parent;
      p.pos = pos;
      p.lo = S_vector(-half, -half, -half);
      p.hi = S_vector(half, half, half);
      parts.push_back(p);
    };
    fixtures::S_car_part box;
    box.name = "BODYCOLB0";
    box.pos = S_vector(0, 0.65f, 0);
    box.lo = S_vector(-0.9f, -0.35f, -2.1f);
    box.hi = S_vector(0.9f, 0.35f, 2.1f);
    parts.push_back(box);
    dummy("SPHF0", "BODYCOLB0", S_vector(-0.75f, -0.1f, 1.75f), 0.45f);
    dummy("SPHF1", "BODYCOLB0", S_vector(0.75f, -0.1f, 1.75f), 0.45f);
    dummy("SPHR0", "BODYCOLB0", S_vector(-0.6f, 0, -1.8f), 0.3f);
    dummy("SPHR1", "BODYCOLB0", S_vector(0.6f, 0, -1.8f), 0.3f);
    return parts;
  }
};

// Driven at walking pace at a kerb, square on or at an angle (one front
// wheel climbs first), the car bumps up onto the pavement and drives on, its
// body a kerb's height higher, every wheel on the pavement; tyres without a
// grip curve for the pavement's ground hang over it instead, and the car sinks
// in at the kerb.
TEST_F(Kerb, ACarDrivenSlowlyAtAKerbClimbsItAndDrivesOnThePavement) {
  struct Case {
    const char* what;
    int32_t tyre;
    bool per_wheel;
    float x, yaw;
    bool climbs;
  };
  const Case cases[] = {
      {"square on, a query per wheel", kKerbTyre, true, -30, 0, true},
      {"square on, a query per axle", kKerbTyre, false, -15, 0, true},
      {"at an angle, a query per wheel", kKerbTyre, true, 0, 0.5f, true},
      {"at an angle, a query per axle", kKerbTyre, false, 15, 0.5f, true},
      {"tyres that know only the street", kStreetOnlyTyre, true, 35, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_vehicle& v = Place(S_vector(c.x, 0.2f, 0), c.yaw, SedanParts());  // north, or north-west
    ASSERT_EQ(v.collisions.coll_nodes.size(), 1u);
    for (S_vehicle_wheel* w : v.wheels) {
      w->tyre_key = c.tyre;
      w->tyre_index = FindTyreType(c.tyre);
    }
    if (!c.per_wheel) v.features &= ~kFeatureWheelQueries;
    Run(v, 100);
    const float standing = v.motion.position.y;
    v.SetFuel(50.0f);
    v.SetEngineOn(true, true);
    v.controls.driver_present = 1;
    int frames = 0;
    float fastest = 0.0f;
    for (; frames < 1500 && v.motion.position.z < 17.0f; ++frames) {
      // Gas to 1.5 m/s, the brake above 2.
      v.SetThrottle(v.motion.speed < 1.5f ? 0.5f : 0.3f);
      v.SetBrake(v.motion.speed > 2.0f ? 0.5f : 0.0f);
      Run(v, 1);
      fastest = std::max(fastest, v.motion.speed);
    }
    EXPECT_LT(fastest, 3.0f) << "at walking pace";
    if (!c.climbs) {
      EXPECT_LT(v.motion.position.y, standing) << "the body sinks in at the kerb";
      EXPECT_FALSE(v.wheels[0]->flags & kWheelTouching) << "a front wheel hangs over the pavement";
      continue;
    }
    EXPECT_GE(v.motion.position.z, 17.0f) << "stuck at the kerb after " << frames << " frames";
    EXPECT_GT(v.motion.speed, 0.5f) << "and driving on";
    for (const S_vehicle_wheel* w : v.wheels) {
      EXPECT_TRUE(w->flags & kWheelTouching);
      EXPECT_NEAR(w->contact_point.y, 0.15f, 0.01f);
    }
    EXPECT_NEAR(v.motion.position.y, standing + 0.15f, 0.03f) << "the body rides up with it";
  }
}

}  // namespace
