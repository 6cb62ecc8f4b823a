// Wheel ground contact and suspension on the yard's floor: where a sound and
// a punctured wheel sit, a typed tyre on ground it has no curve for, the
// bump stop's one impulse per compression, the contact filter and the
// platform flag.
#include <gtest/gtest.h>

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
