// The tyre passes on the minimal car: one wheel on the ground with its own
// grip values (both grips 1 x load, load 1000 N), rolling along +z; the
// others in the air.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

// Each test starts from Car(), which rebuilds the same known state. A test then changes only the
// fields its case depends on, runs ApplyTyreForces and reads the results back from the wheel.
class Tyres : public vehicle_test::VehicleTest {
protected:
  C_vehicle& Car() {
    C_vehicle& v = Bind(fixtures::MinimalCarParts());
    v.SetSoundsOn(false);
    v.drive.clutch_state = 0;
    v.drive.gear = 0;
    v.motion.speed = 10.0f;
    v.controls.brake = 0.0f;
    v.controls.handbrake = 0.0f;
    // Touching and driven are cleared on every wheel first, so the sums and drive results of a
    // pass come from wheel 0 alone, which gets its touching flag back below. Tests that need drive
    // set the driven flag themselves.
    for (S_vehicle_wheel* w : v.wheels)
      w->flags &= ~(uint32_t{kWheelTouching} | uint32_t{kWheelDriven});
    S_vehicle_wheel& w = *v.wheels[0];
    w.flags = (w.flags | kWheelTouching | kWheelRollingForward) & ~kWheelHandbrake;
    w.spring_force = 1000.0f;
    w.contact_normal = S_vector(0, 1, 0);
    w.roll_dir = S_vector(0, 0, 1);
    // Grip is (high - span x blend) x load. With blend at 0 that is 1 x 1000 = 1000 N both along
    // and across, the figure the expected forces below start from.
    w.set1_grip1_high = w.set1_grip2_high = 1.0f;
    w.set1_grip1_span = w.set1_grip2_span = 0.5f;
    w.set1_peak_force = 1e9f;
    w.set1_peak_angle = 0.01f;
    w.set1_scale = 0.8f;
    w.set1_roll_coefficient = 0.0f;
    // No brake force unless a test sets a share, so raising controls.brake alone would change
    // nothing here.
    w.brake_share = 0.0f;
    w.blend = 0.0f;
    w.blend_rate = 0.7f;
    return v;
  }
  static S_vehicle_wheel& Wheel(C_vehicle& v) { return *v.wheels[0]; }
};

}  // namespace

// Under 1 m/s the force is scaled by the slide speed: 0.5 m/s gives 0.5 x 1000 = 500 N, while 1
// and 3 m/s both give the full 1000 N. The sign is negative because the force opposes the slide.
TEST_F(Tyres, TheLateralForceGrowsWithTheSlideUpToOneMetrePerSecond) {
  struct S_case {
    float side_speed, force;
  };
  for (const S_case c : {S_case{0.5f, 500.0f}, S_case{1.0f, 1000.0f}, S_case{3.0f, 1000.0f}}) {
    C_vehicle& v = Car();
    Wheel(v).ground_velocity = S_vector(c.side_speed, 0, 0);
    v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
    EXPECT_NEAR(Wheel(v).tyre_force.x, -c.force, 0.01f) << c.side_speed;
    EXPECT_NEAR(Wheel(v).tyre_force.z, 0.0f, 0.01f);
    EXPECT_NEAR(Wheel(v).suspension_force.y, 1000.0f, 0.01f);
  }
  // Below the peak angle the force follows the slide's sine.
  C_vehicle& v = Car();
  Wheel(v).set1_peak_angle = 0.5f;
  Wheel(v).slide_angle = 0.1f;
  // A unit direction with sine 0.25, times 5 m/s. The sideways part is 1.25 m/s, above the 1 m/s
  // ramp, so only the angle limits the force: 0.25 / 0.5 x 1000 = 500 N.
  Wheel(v).ground_velocity = S_vector(0.25f, 0, std::sqrt(1.0f - 0.0625f)) * 5.0f;
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_NEAR(Wheel(v).slide_sine, 0.25f, 1e-5f);
  EXPECT_NEAR(Wheel(v).tyre_force.x, -500.0f, 0.05f);
  EXPECT_NE(Wheel(v).flags & kWheelSkidding, 0u);  // above the axle's slide angle
}

TEST_F(Tyres, ABrakeAboveTheGripLocksTheWheelAndScalesTheNextGrip) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = Wheel(v);
  w.ground_velocity = S_vector(0, 0, 0.5f);
  // 5000 N of braking against 1000 N of grip, so the wheel must lock. At 0.5 m/s the low-speed
  // scale still halves the force to 500 N.
  w.brake_share = 5000.0f;
  v.controls.brake = 1.0f;
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_NE(w.flags & kWheelLocked, 0u);
  EXPECT_EQ(w.flags & kWheelSkidding, 0u);  // under 1 m/s
  EXPECT_NEAR(w.tyre_force.z, -500.0f, 0.01f);
  EXPECT_EQ(v.controls.brake, 1.0f);
  // The lock found by one pass lowers the grip only in the following one, so a second call is
  // needed to see set1_scale at work: 0.8 x 1000 = 800 N.
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_NEAR(w.long_grip, 800.0f, 0.01f);
  EXPECT_NEAR(w.lat_grip, 800.0f, 0.01f);
  // Pure braking never exceeds the longitudinal grip.
  w.ground_velocity = S_vector(0, 0, 20.0f);
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_NEAR(w.tyre_force.Length(), w.long_grip, 0.01f);
}

// With abs set the same excess brake does not lock the wheel. The braking force is cut to the grip
// less 0.7 of the lateral force, 1000 - 350 = 650 N, and the 500 N sideways stays whole.
TEST_F(Tyres, AntiLockLeavesRoomForTheLateralForce) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = Wheel(v);
  w.set1_peak_angle = 0.5f;
  w.ground_velocity = S_vector(0.25f, 0, std::sqrt(1.0f - 0.0625f)) * 5.0f;  // 500 N sideways
  w.brake_share = 5000.0f;
  v.controls.brake = 1.0f;
  v.drive.abs = 1;
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_EQ(w.flags & kWheelLocked, 0u);
  EXPECT_NEAR(w.tyre_force.z, -(1000.0f - 0.7f * 500.0f), 0.05f);
  EXPECT_NEAR(w.tyre_force.x, -500.0f, 0.05f);
}

TEST_F(Tyres, TheLimiterBrakesOnlyJustAboveTheLimit) {
  struct S_case {
    float speed, brake_force;
  };
  // The limit is 20 m/s. 19 is below it and 23 is too far above, so neither brakes; 21 and 22.7
  // fall in the band and get the full 300 N share, well inside the 1000 N grip.
  for (const S_case c :
       {S_case{19.0f, 0.0f}, S_case{21.0f, 300.0f}, S_case{22.7f, 300.0f}, S_case{23.0f, 0.0f}}) {
    C_vehicle& v = Car();
    S_vehicle_wheel& w = Wheel(v);
    w.brake_share = 300.0f;
    w.ground_velocity = S_vector(0, 0, c.speed);
    v.motion.speed = c.speed;
    v.controls.speed_limit = 20.0f;
    v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
    EXPECT_NEAR(w.tyre_force.z, -c.brake_force, 0.01f) << c.speed;
    // The limiter's braking must not show up in the driver's brake control or the abs state after
    // the pass.
    EXPECT_EQ(v.controls.brake, 0.0f);
    EXPECT_EQ(v.drive.abs, 0);
  }
}

TEST_F(Tyres, TheEllipseCapsAnUnnormalisedHandbrakeSlide) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = Wheel(v);
  // Unequal grips make the ellipse visible: the slide is purely sideways, so the total must end at
  // the smaller 500 N, although the handbrake also acts on this wheel.
  w.set1_grip2_high = 0.5f;  // 500 N across, 1000 N along
  w.flags |= kWheelHandbrake;
  v.controls.handbrake = 1.0f;
  w.ground_velocity = S_vector(5, 0, 0);
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_NEAR(w.tyre_force.Length(), 500.0f, 0.05f);
  EXPECT_NEAR(w.tyre_force.x, -500.0f, 0.05f);
  EXPECT_NEAR(v.wheel_state.grip_sum, 500.0f, 0.01f);
}

TEST_F(Tyres, AnOverdrivenWheelSpinsAndItsGripBlendsDown) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = Wheel(v);
  w.flags |= kWheelDriven;
  w.set1_grip1_high = 0.1f;  // 100 N along
  w.spin_span = 5.0f;
  w.ground_velocity = S_vector(0, 0, 1.0f);
  v.motion.speed = 1.0f;
  v.SetEngineOn(true, true);
  v.drive.gear = 1;
  v.drive.traction_gear = 99;
  v.drive.engine_revs = v.drive.max_revs;  // far faster than the road
  // A precondition of the case: the wheel's surface speed from the revs must exceed the road speed
  // of 1 m/s by more than spin_span, 5 m/s. Gear 1 reads gear_ratio[2].
  ASSERT_GT(v.drive.engine_revs / v.drive.gear_ratio[2] * v.drive.drive_wheel_circumference,
            1.0f + 5.0f);
  v.ApplyTyreForces(0.02f, 1000.0f, 1000.0f);
  EXPECT_NE(w.flags & kWheelSpinning, 0u);
  EXPECT_NE(w.flags & kWheelSkidding, 0u);
  EXPECT_EQ(v.drive.wheelspin, 1);
  EXPECT_EQ(v.drive.drive_contact, 1);
  EXPECT_NEAR(w.tyre_force.z, 100.0f, 0.01f);  // held inside the ellipse
  // The blend grows only once the wheel was already spinning at the start of the pass, so the
  // first 0.02 s add nothing and this call gives 0.1 x 0.7 = 0.07. The grip falls to (0.1 - 0.035)
  // x 1000 = 65 N.
  v.ApplyTyreForces(0.1f, 1000.0f, 1000.0f);
  EXPECT_NEAR(w.blend, 0.07f, 1e-6f);
  EXPECT_NEAR(w.long_grip, (0.1f - 0.5f * 0.07f) * 1000.0f, 0.01f);
  // With the engine off the driven wheel holds the car.
  v.SetEngineOn(false, true);
  // The same drive forces are passed in, yet the result is the whole longitudinal grip against the
  // motion.
  v.ApplyTyreForces(0.02f, 1000.0f, 1000.0f);
  EXPECT_NEAR(w.tyre_force.z, -w.long_grip, 0.01f);
}

TEST_F(Tyres, AWheelOffTheGroundHasNoForce) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = Wheel(v);
  w.ground_velocity = S_vector(3, 0, 0);
  // Car() left the touching flag set, so this shows that the lost flag alone is enough to zero the
  // grips and forces.
  w.flags |= kWheelLost;
  v.ApplyTyreForces(0.02f, 0.0f, 0.0f);
  EXPECT_EQ(w.long_grip, 0.0f);
  EXPECT_EQ(w.lat_grip, 0.0f);
  EXPECT_TRUE(w.tyre_force == S_vector(0, 0, 0));
  EXPECT_TRUE(w.suspension_force == S_vector(0, 0, 0));
  // No lateral grip leaves no room to divide by.
  C_vehicle& z = Car();
  Wheel(z).set1_grip2_high = 0.0f;
  Wheel(z).flags |= kWheelDriven;
  // Sliding across and rolling forward under drive brings both axes of the ellipse into play while
  // the lateral one is 0. A division by it would leave an infinity or NaN, which isfinite catches.
  Wheel(z).ground_velocity = S_vector(3, 0, 1);
  z.SetEngineOn(true, true);
  z.drive.gear = 1;
  z.ApplyTyreForces(0.02f, 100.0f, 100.0f);
  EXPECT_TRUE(std::isfinite(Wheel(z).tyre_force.Length()));
}
