// The drive train of a bound vehicle with the built-in set-up (4 gears,
// idle 550 rpm, maximum 4600 rpm): the torque curve, the drive torque and
// engine load, engine speed against the clutch, the clutch ramps, the
// automatic gearbox, the automatic clutch with its launch ladder, fuel and
// sleep. The body floats without weight and without ground: tests set the
// speed, and so the wheel-side revs, directly (the sub-steps keep a speed
// only while the body moves); a frozen vehicle runs only the engine.
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicle/setup_checker.h"
#include "tests/game/vehicle/vehicle_fixture.h"

using setup_units::kHalfPi;

namespace {

class DriveTrain : public vehicle_test::VehicleTest {
protected:
  // The minimal car, sounds off, a full tank, the engine running at idle, a
  // driver in, the driven wheels counted on the ground, awake, weightless.
  C_vehicle& Running() {
    C_vehicle& v = Bind(fixtures::MinimalCarParts());
    v.motion.weight_force = S_vector(0, 0, 0);
    v.SetSoundsOn(false);
    v.SetFuel(50.0f);
    v.SetEngineOn(true, true);
    v.drive.engine_revs = v.drive.idle_revs;
    v.controls.driver_present = 1;
    v.drive.drive_contact = 1;
    v.motion.state_flags = kVehicleAwake;
    return v;
  }
  // The speed at which gear g's wheel side turns at revs w.
  static float SpeedFor(const C_vehicle& v, int32_t g, float w) {
    return w * v.drive.drive_wheel_circumference / v.drive.gear_ratio[g + 1];
  }
};

}  // namespace

TEST_F(DriveTrain, TheTorqueCurveHoldsIdleBelowAndRunsOnAboveTheMaximum) {
  C_vehicle& v = Running();
  const S_vehicle_drive_state& d = v.drive;
  const float idle = 550.0f / 60.0f, top = 4600.0f / 60.0f, power = 4200.0f / 60.0f;
  const float from = 2800.0f / 60.0f, to = 3200.0f / 60.0f;
  const float tp = d.torque_power;
  struct Case {
    float revs, full;
  };
  const Case cases[] = {
      {idle * 0.5f, 80.0f},
      {idle, 80.0f},
      {(idle + from) * 0.5f, 160.0f},
      {from, 240.0f},
      {(from + to) * 0.5f, 240.0f},
      {power, tp},
      {top, 160.0f},
      {top + 10.0f, tp + (160.0f - tp) * (top + 10.0f - power) / (top - power)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revs);
    const float braking = c.revs / top * 100.0f;  // from the real revs
    EXPECT_NEAR(v.GetEngineTorque(c.revs, 1.0f), c.full, 1e-3f);
    EXPECT_NEAR(v.GetEngineTorque(c.revs, 0.0f), -braking, 1e-3f);
    EXPECT_NEAR(v.GetEngineTorque(c.revs, 0.5f), (c.full + braking) * 0.5f - braking, 1e-3f);
  }
  // The idle throttle holds the engine at idle.
  EXPECT_NEAR(v.GetEngineTorque(idle, d.idle_throttle), 0.0f, 1e-4f);

  float out = -7.0f;
  EXPECT_TRUE(v.GetWheelTorqueAt(from * 60.0f, &out, 2, false));
  EXPECT_NEAR(out, 240.0f * 9.8f, 1e-2f);
  EXPECT_TRUE(v.GetWheelTorqueAt(from * 60.0f, &out, 0, true));  // neutral: no ratio
  EXPECT_NEAR(out, 240.0f - from / top * 100.0f, 1e-3f);
  out = -7.0f;
  EXPECT_FALSE(v.GetWheelTorqueAt(549.0f, &out, 1, false));
  EXPECT_FALSE(v.GetWheelTorqueAt(4601.0f, &out, 1, false));
  EXPECT_FALSE(v.GetWheelTorqueAt(3000.0f, &out, 5, false));
  EXPECT_FALSE(v.GetWheelTorqueAt(3000.0f, &out, -2, false));
  EXPECT_EQ(out, -7.0f);
}

TEST_F(DriveTrain, DriveTorqueMovesTheLoadAndBlocksAStandingCar) {
  C_vehicle& v = Running();
  S_vehicle_drive_state& d = v.drive;
  // A flat 30 N m engine between load bounds of -20 and 80.
  d.torque_idle = d.torque_peak = d.torque_power = d.torque_at_max_revs = 30.0f;
  d.load_zero_torque = -20.0f;
  d.load_full_torque = 80.0f;
  d.load_rise_rate = 1.0f;
  d.load_fall_rate = 2.0f;
  d.engine_revs = 40.0f;
  EXPECT_FLOAT_EQ(v.GetDriveTorque(0.1f, 1.0f), 30.0f * 14.0f);
  EXPECT_FLOAT_EQ(d.engine_load, 0.1f);  // at most the rise rate
  v.GetDriveTorque(10.0f, 1.0f);
  EXPECT_FLOAT_EQ(d.engine_load, 0.5f);
  d.torque_idle = d.torque_peak = d.torque_power = d.torque_at_max_revs = 100.0f;
  v.GetDriveTorque(10.0f, 1.0f);
  EXPECT_FLOAT_EQ(d.engine_load, 1.0f);
  d.torque_idle = d.torque_peak = d.torque_power = d.torque_at_max_revs = -30.0f;
  v.GetDriveTorque(0.1f, 1.0f);
  EXPECT_FLOAT_EQ(d.engine_load, 0.8f);  // falls at most at the fall rate
  v.GetDriveTorque(10.0f, 1.0f);
  EXPECT_EQ(d.engine_load, 0.0f);

  // A drive torque of 0 or less blocks a standing car with the clutch in.
  EXPECT_LT(v.GetDriveTorque(0.1f, 1.0f), 0.0f);
  EXPECT_TRUE(v.motion.state_flags & kVehicleDriveBlocked);
  d.torque_idle = d.torque_peak = d.torque_power = d.torque_at_max_revs = 30.0f;
  v.GetDriveTorque(0.1f, 1.0f);
  EXPECT_FALSE(v.motion.state_flags & kVehicleDriveBlocked);
  // Over the speed limit the drive is a small brake.
  v.SetSpeedLimit(10.0f);
  v.motion.speed = 11.0f;
  EXPECT_EQ(v.GetDriveTorque(0.1f, 1.0f), -1.0f);
  v.motion.speed = 0.0f;
  v.SetSpeedLimit(0.0f);
  EXPECT_EQ(v.GetDriveTorque(0.1f, 1.0f), 30.0f * 14.0f);  // standing is not over 0
  // Engine off: nothing, blocked in gear.
  v.SetEngineOn(false, true);
  EXPECT_EQ(v.GetDriveTorque(0.1f, 1.0f), 0.0f);
  EXPECT_TRUE(v.motion.state_flags & kVehicleDriveBlocked);
  d.gear = 0;
  v.GetDriveTorque(0.1f, 1.0f);
  EXPECT_FALSE(v.motion.state_flags & kVehicleDriveBlocked);
}

TEST_F(DriveTrain, EngineRevsStayInRangeAndDoNotCrossTheWheelsThroughAHeldClutch) {
  C_vehicle& v = Running();
  S_vehicle_drive_state& d = v.drive;
  v.UpdateEngineRevs(1.0f, 1e7f);
  EXPECT_EQ(d.engine_revs, d.max_revs);
  v.UpdateEngineRevs(1.0f, -1e7f);
  EXPECT_EQ(d.engine_revs, 0.0f);

  // In gear 1 with the wheels at 30 rev/s and grip enough to hold.
  d.wheel_load_torque = 1e6f;
  v.motion.speed = SpeedFor(v, 1, 30.0f);
  d.engine_revs = 40.0f;
  v.UpdateEngineRevs(0.5f, -1e5f);
  EXPECT_NEAR(d.engine_revs, 29.9f, 1e-3f);
  d.engine_revs = 20.0f;
  v.UpdateEngineRevs(0.5f, 1e5f);
  EXPECT_NEAR(d.engine_revs, 30.1f, 1e-3f);
  // Rolling against the gear the wheels only drag the engine down.
  v.motion.heading_angle = 3.0f;
  d.engine_revs = 20.0f;
  v.UpdateEngineRevs(0.01f, 0.0f);
  EXPECT_LT(d.engine_revs, 20.0f);
  // Neutral: no friction at all.
  d.gear = 0;
  d.engine_revs = 20.0f;
  v.UpdateEngineRevs(0.5f, 0.0f);
  EXPECT_EQ(d.engine_revs, 20.0f);
}

TEST_F(DriveTrain, AReleasedClutchEngagesTheRequestedGearOnlyAtZero) {
  C_vehicle& v = Running();
  S_vehicle_drive_state& d = v.drive;
  ASSERT_TRUE(v.SetGear(2));
  const float release[] = {0.6f, 0.2f};  // rate 4 per s
  for (float left : release) {
    v.UpdateEngineRevs(0.1f, 0.0f);
    EXPECT_NEAR(d.clutch, left, 1e-5f);
    EXPECT_EQ(d.gear, 1);
  }
  v.UpdateEngineRevs(0.1f, 0.0f);
  EXPECT_EQ(d.gear, 2);
  EXPECT_EQ(d.clutch, 0.0f);
  EXPECT_EQ(d.clutch_state, kClutchAutomatic | kClutchEngaging);
  // Engaging (rate 1 / 0.6 s) ends at the pedal.
  v.controls.clutch_pedal = 0.5f;
  v.UpdateEngineRevs(0.15f, 0.0f);
  EXPECT_NEAR(d.clutch, 0.25f, 1e-5f);
  v.UpdateEngineRevs(0.6f, 0.0f);
  EXPECT_EQ(d.clutch, 0.5f);
  EXPECT_EQ(d.clutch_state, kClutchAutomatic);
  // No ramp: the automatic clutch only follows a pedal below it.
  v.controls.clutch_pedal = 0.8f;
  v.UpdateEngineRevs(0.1f, 0.0f);
  EXPECT_EQ(d.clutch, 0.5f);
  v.controls.clutch_pedal = 0.3f;
  v.UpdateEngineRevs(0.1f, 0.0f);
  EXPECT_EQ(d.clutch, 0.3f);
  d.clutch_state = 0;  // without it the clutch is the pedal
  v.controls.clutch_pedal = 0.8f;
  v.UpdateEngineRevs(0.1f, 0.0f);
  EXPECT_EQ(d.clutch, 0.8f);
}

TEST_F(DriveTrain, AZeroStepIsAOneMillisecondStep) {
  C_vehicle& a = Running();
  C_vehicle& b = Running();
  for (C_vehicle* v : {&a, &b}) {
    v->controls.throttle[0] = 0.6f;
    v->drive.engine_revs = 30.0f;
  }
  a.Step(0);
  b.Step(1);
  EXPECT_EQ(a.drive.engine_revs, b.drive.engine_revs);
  EXPECT_EQ(a.drive.fuel, b.drive.fuel);
  EXPECT_EQ(a.drive.clutch, b.drive.clutch);
  EXPECT_EQ(a.drive.clutch_state, b.drive.clutch_state);
  EXPECT_EQ(a.motion.state_flags, b.motion.state_flags);
  EXPECT_EQ(a.motion.idle_timer, 1u);
  EXPECT_EQ(a.controls.ramp_step, 0.001f);
}

TEST_F(DriveTrain, ASleepingVehicleWakesInNeutralOnThrottleOrWheelspin) {
  struct Case {
    int32_t gear;
    float throttle;
    uint8_t wheelspin;
    bool running, wakes;
  };
  const Case cases[] = {
      {0, 0.0f, 0, false, true}, {1, 0.5f, 0, true, true},   {1, 0.0f, 1, false, true},
      {-1, 0.5f, 0, true, true}, {1, 0.0f, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gear);
    C_vehicle& v = Running();
    if (!c.running) v.SetEngineOn(false, true);
    v.motion.state_flags = 0;
    v.drive.gear = v.drive.gear_requested = c.gear;
    v.controls.throttle[0] = c.throttle;
    v.drive.wheelspin = c.wheelspin;
    v.Step(20);
    EXPECT_EQ((v.motion.state_flags & kVehicleAwake) != 0, c.wakes);
    EXPECT_EQ(v.controls.ramp_step != 0.0f, c.wakes);  // the sub-steps ran
  }

  // Asleep without a driver: at rest after more than a second.
  C_vehicle& v = Running();
  v.SetEngineOn(false, true);
  v.controls.driver_present = 0;
  v.motion.state_flags = 0;
  v.Step(600);
  EXPECT_FALSE(v.motion.state_flags & kVehicleAtRest);
  v.Step(600);
  EXPECT_TRUE(v.motion.state_flags & kVehicleAtRest);
  EXPECT_EQ(v.drive.clutch, 0.0f);
  EXPECT_TRUE(v.drive.clutch_state & kClutchIdle);

  // Frozen: only the engine runs.
  C_vehicle& f = Running();
  f.ChangeUseCount(true);
  f.drive.engine_revs = 0.0f;
  f.Step(20);
  EXPECT_GT(f.drive.engine_revs, 0.0f);
  EXPECT_EQ(f.controls.ramp_step, 0.0f);
  EXPECT_TRUE(f.motion.state_flags & kVehicleFrozen);
}

TEST_F(DriveTrain, StandingOnTheBrakeSelectsReverseAfterMoreThanTwoMilliseconds) {
  // No wheel touches here: the gearbox works for a car that shares its drive
  // by grip.
  C_vehicle& v = Running();
  v.drive.torque_split = 1;
  v.controls.brake_direct = 1;
  // 1 ms steps: the condition has held for more than 2 ms only in the third.
  for (int step = 1; step <= 3; ++step) {
    v.SetBrake(0.5f);  // a driver holds the pedal every frame
    v.Step(1);
    EXPECT_EQ(v.drive.gear_requested, step < 3 ? 1 : -1) << step;
  }
  EXPECT_EQ(v.drive.shift_timer, 0.0f);
  EXPECT_EQ(v.drive.gear, -1);  // the clutch stood at 0: released at once

  // A 3 ms step selects at once; in reverse the throttle pedal brakes and
  // holding it selects gear 1 again.
  C_vehicle& w = Running();
  w.drive.torque_split = 1;
  w.controls.brake_direct = 1;
  w.SetBrake(0.5f);
  w.Step(3);
  EXPECT_EQ(w.drive.gear, -1);
  // The step after the release still sees the clutch engaging; the next shifts.
  for (int step = 1; step <= 2; ++step) {
    w.SetThrottle(0.5f);
    w.Step(3);
    EXPECT_EQ(w.drive.gear_requested, step < 2 ? -1 : 1) << step;
  }
  // Without the brake the timer does not run.
  C_vehicle& x = Running();
  x.drive.torque_split = 1;
  x.controls.brake_direct = 1;
  x.SetBrake(0.2f);
  x.Step(10);
  EXPECT_EQ(x.drive.gear_requested, 1);
}

TEST_F(DriveTrain, RollingAgainstTheGearChangesDirectionAtOnceUnlessThrottled) {
  struct Case {
    int32_t gear;
    float heading, speed, throttle;
    int32_t gear_after;
    bool brakes;
  };
  const Case cases[] = {
      {1, 3.0f, 2.0f, 0.0f, -1, false},  // rolling back
      {1, 3.0f, 0.9f, 0.0f, 1, false},   // too slow
      {1, 3.0f, 2.0f, 0.5f, 1, true},    // throttled: brakes instead
      {-1, 0.1f, 2.0f, 0.0f, 1, false},  // rolling forward in reverse
      {-1, 0.1f, 2.0f, 0.4f, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gear * 10 + c.throttle);
    C_vehicle& v = Running();
    v.ChangeUseCount(true);
    v.drive.gear = v.drive.gear_requested = c.gear;
    v.motion.heading_angle = c.heading;
    v.motion.speed = c.speed;
    v.controls.throttle[0] = c.throttle;
    v.Step(10);
    EXPECT_EQ(v.drive.gear, c.gear_after);
    EXPECT_EQ(v.drive.gear_requested, c.gear_after);
    EXPECT_EQ(v.controls.brake == 1.0f, c.brakes);
  }
}

TEST_F(DriveTrain, TheGearboxShiftsUpDownAndKicksDownInItsOrder) {
  struct Case {
    const char* what;
    int32_t gear;
    float revs, wheel_revs, brake, throttle, throttle_prev;
    uint32_t spinning;
    int32_t requested;
  };
  const float up2 = 9.1666f + 67.5f * 0.758f;
  const Case cases[] = {
      {"upshift", 2, up2 + 1.0f, up2, 0.0f, 0.0f, 0.0f, 0, 3},
      {"engine runs ahead of the wheels", 2, up2 + 1.0f, up2 - 3.0f, 0.0f, 0.0f, 0.0f, 0, 2},
      {"a driven wheel spins", 2, up2 + 1.0f, up2, 0.0f, 0.0f, 0.0f, 0x80, 2},
      {"downshift to the lowest fitting gear", 3, 20.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0, 1},
      {"no downshift while braking", 3, 20.0f, 20.0f, 0.5f, 0.0f, 0.0f, 0, 3},
      {"kick-down", 3, 30.0f, 30.0f, 0.0f, 0.5f, 0.1f, 0, 2},
      {"pedal already down", 3, 30.0f, 30.0f, 0.0f, 0.5f, 0.5f, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_vehicle& v = Running();
    v.ChangeUseCount(true);
    v.drive.gear = v.drive.gear_requested = c.gear;
    v.drive.engine_revs = c.revs;
    v.motion.speed = SpeedFor(v, c.gear, c.wheel_revs);
    v.controls.brake = c.brake;
    v.controls.throttle[0] = c.throttle;
    v.controls.throttle_prev[0] = c.throttle_prev;
    v.wheels.back()->flags |= c.spinning;  // a driven rear wheel
    v.Step(10);
    EXPECT_EQ(v.drive.gear_requested, c.requested);
  }
}

TEST_F(DriveTrain, OnAClimbTheUpshiftWaitsForEnoughPullInTheNextGear) {
  // Gear 2 pulls about 4100 N at its downshift point; 14000 N of weight.
  struct Case {
    float degrees;
    int32_t requested;
  };
  const Case cases[] = {{0.0f, 2}, {-20.0f, 2}, {10.0f, 2}, {30.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    C_vehicle& v = Running();
    v.ChangeUseCount(true);
    const float a = c.degrees * 0.0174532924f;
    v.motion.axis_forward = S_vector(0.0f, std::sin(a), std::cos(a));
    v.drive.engine_revs = v.drive.upshift_revs[2] + 1.0f;
    v.motion.speed = SpeedFor(v, 1, v.drive.engine_revs);
    v.Step(10);
    EXPECT_EQ(v.drive.gear_requested, c.requested);
  }
}

TEST_F(DriveTrain, PullingAwayInTooHighAGearPicksTheGearThatFits) {
  C_vehicle& v = Running();
  v.ChangeUseCount(true);
  S_vehicle_drive_state& d = v.drive;
  d.gear = d.gear_requested = 3;
  d.engine_revs = d.idle_revs;
  v.controls.throttle[0] = 0.8f;
  v.controls.driver_present = 0;           // no shift logic, only the clutch
  v.motion.speed = SpeedFor(v, 3, 20.0f);  // gear 2 would turn at 30 rev/s
  v.Step(10);
  EXPECT_EQ(d.gear_requested, 2);
  EXPECT_EQ(d.clutch, 0.0f);
  EXPECT_EQ(d.clutch_state & (kClutchIdle | kClutchLaunching), kClutchIdle);

  v.motion.speed = SpeedFor(v, 3, 10.0f);  // only gear 1 fits
  d.clutch_state = kClutchAutomatic;
  d.gear_requested = 3;
  v.Step(10);
  EXPECT_EQ(d.gear_requested, 1);
}

TEST_F(DriveTrain, LaunchControlTakesItsRungsInOrder) {
  // Gear 1 with 0.8 throttle, frozen so only the clutch logic runs; launch
  // revs 550 rpm, band 550 to 2800 rpm, plateau end 3200 rpm.
  const float band_low = 550.0f / 60.0f, band_high = 2800.0f / 60.0f;
  struct Case {
    const char* what;
    uint32_t bits;  // launching and hold bits before
    float revs, wheel_revs, engagement, speed_prev, pedal, limit;
    float clutch;  // after; -2: the half-torque engagement, -3: the full one
    float engagement_after;
    uint32_t bits_after;
  };
  const float e = 0.4f;
  const float w6 = 20.0f;
  const float rung6 = e + (1.0f - e) * (1.0f - (band_high - w6) / (band_high - band_low));
  const Case cases[] = {
      {"not launching: engage", 0, 30.0f, 0.0f, -1.0f, 0.0f, 1.0f, 1000.0f, 0.77f, -1.0f,
       kClutchEngaging},
      {"wheels past the band: launch over", kClutchLaunching, 30.0f, band_high + 1.0f, e, 0.0f,
       1.0f, 1000.0f, 0.77f, -1.0f, kClutchEngaging},
      {"1: below the band, half the torque", kClutchLaunching, 30.0f, 0.0f, -1.0f, 0.0f, 1.0f,
       1000.0f, -2.0f, -1.0f, kClutchLaunching},
      {"2: past the plateau", kClutchLaunching, 60.0f, 0.0f, e, 0.0f, 1.0f, 1000.0f, 1.0f, e, 0},
      {"3: first engagement", kClutchLaunching, 50.0f, 0.0f, -1.0f, 0.0f, 1.0f, 1000.0f, -3.0f,
       -3.0f, kClutchLaunching},
      {"4: hold", kClutchLaunching | kClutchLaunchHold, 50.0f, 0.0f, e, 0.0f, 1.0f, 1000.0f, e, e,
       kClutchLaunching | kClutchLaunchHold},
      {"5: slowing", kClutchLaunching, 50.0f, 0.0f, e, 5.0f, 1.0f, 1000.0f, 0.77f, -1.0f,
       kClutchLaunching | kClutchLaunchHold},
      {"6: in the band", kClutchLaunching, 50.0f, w6, e, 0.0f, 1.0f, 1000.0f, rung6, e,
       kClutchLaunching},
      {"7: below the band", kClutchLaunching, 50.0f, 0.0f, e, 0.0f, 1.0f, 1000.0f, e, e,
       kClutchLaunching},
      {"a: a dragging engine ends it", kClutchLaunching, 50.0f, 0.0f, -1.0f, 0.0f, 1.0f, -5.0f,
       1.0f, -1.0f, 0},
      {"a: also on rung 1", kClutchLaunching, 30.0f, 0.0f, -1.0f, 0.0f, 1.0f, -5.0f, 1.0f, -1.0f,
       0},
      {"b: the pedal below", kClutchLaunching, 50.0f, 0.0f, e, 0.0f, 0.3f, 1000.0f, 0.3f, -1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_vehicle& v = Running();
    v.ChangeUseCount(true);
    S_vehicle_drive_state& d = v.drive;
    v.controls.driver_present = 0;
    v.controls.throttle[0] = 0.8f;
    v.controls.clutch_direct = 1;
    v.controls.clutch_target = c.pedal;
    v.controls.speed_limit = c.limit;  // a negative limit makes the drive -1
    d.clutch = 0.77f;
    d.clutch_state = kClutchAutomatic | c.bits;
    d.engine_revs = c.revs;
    d.launch_engagement = c.engagement;
    v.motion.speed = SpeedFor(v, 1, c.wheel_revs);
    v.motion.speed_prev = c.speed_prev;
    const float drive = v.GetEngineTorque(c.revs, 0.8f) * d.gear_ratio[2];  // A + B
    const float full = drive / (d.gear_ratio[2] * d.clutch_capacity);
    v.Step(10);
    const float clutch = c.clutch == -2.0f ? full * 0.5f : c.clutch == -3.0f ? full : c.clutch;
    EXPECT_NEAR(d.clutch, clutch, 1e-5f);
    EXPECT_GE(d.clutch, 0.0f);
    EXPECT_NEAR(d.launch_engagement, c.engagement_after == -3.0f ? full : c.engagement_after,
                1e-5f);
    EXPECT_EQ(d.clutch_state & ~(kClutchAutomatic | kClutchIdle), c.bits_after);
  }
}

TEST_F(DriveTrain, RunningDryStallsTheEngineAtTheEndOfTheStep) {
  C_vehicle& v = Running();
  v.drive.fuel = 0.00005f;
  v.controls.throttle[0] = 0.5f;
  v.Step(10);
  EXPECT_EQ(v.drive.fuel, 0.0f);
  EXPECT_EQ(v.drive.throttle_used[0], 0.0f);
  EXPECT_EQ(v.sounds.engine_running, 0);
  EXPECT_EQ(v.sounds.ignition_on, 0);
  EXPECT_EQ(v.sounds.stall_request, 0);

  // A running engine burns by revs and the previous step's throttle.
  C_vehicle& w = Running();
  w.drive.engine_revs = 40.0f;
  w.drive.throttle_used[0] = 0.5f;
  w.drive.fuel = 10.0f;
  w.Step(100);
  const float burn = (40.0f / w.drive.max_revs * 0.2f + 0.5f * 0.8f) * w.drive.fuel_use * 0.1f;
  EXPECT_FLOAT_EQ(w.drive.fuel, 10.0f - burn);
  EXPECT_EQ(w.sounds.engine_running, 1);
}

TEST_F(DriveTrain, AVehicleWithNoWheelDownIsAirborne) {
  // Landing, which clears it, is in the integration's tests (a floor below).
  C_vehicle& v = Running();
  v.Step(10);
  EXPECT_TRUE(v.GetFlag3());
}
