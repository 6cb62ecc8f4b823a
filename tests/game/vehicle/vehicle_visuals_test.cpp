// The visual updates of a bound car: steering with its rates and Ackermann
// share, the wheel models' spin, and the band strips and their scroll.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/y3d_frame.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

class VehicleVisuals : public vehicle_test::VehicleTest {
protected:
  C_vehicle& Car() {
    C_vehicle& v = Bind(fixtures::TestCarParts());
    v.params.top_speed = 50.0f;
    v.motion.speed = 0.0f;
    v.motion.base_com = S_vector(0, 0, 0);
    return v;
  }
};

}  // namespace

TEST_F(VehicleVisuals, SteeredHubsTakeTheAckermannShareOnTheOuterWheel) {
  C_vehicle& v = Car();
  ASSERT_GE(v.wheels.size(), 4u);
  v.params.steer_angle_standing = 0.4f;
  v.params.ackermann_angle = 0.05f;
  v.controls.steer_direct = 1;
  v.controls.steer_target = 0.4f;
  const float mount_z[4] = {1.0f, 1.0f, -1.0f, -1.0f};  // front pair, rear pair
  for (size_t i = 0; i < 4; ++i) {
    v.wheels[i]->flags |= kWheelSteered;
    v.wheels[i]->steer_share = 1.0f;
    v.wheels[i]->mount.z = mount_z[i];
  }
  v.UpdateSteering(0.01f);
  EXPECT_FLOAT_EQ(v.controls.steer_angle, 0.4f);
  EXPECT_FLOAT_EQ(v.controls.ackermann_share, 0.05f);
  const float expected[4] = {-0.35f, -0.4f, 0.35f, 0.4f};
  for (size_t i = 0; i < 4; ++i) {
    S_quat q = S_quat::Make(S_vector(0, 1, 0), expected[i]);
    q.Normalize();
    const S_quat got = v.wheels[i]->hub_frame->rot;
    EXPECT_NEAR(got.w, q.w, 1e-6f) << i;
    EXPECT_NEAR(got.y, q.y, 1e-6f) << i;
  }
}

TEST_F(VehicleVisuals, SteeringMovesAtTheSteeringOrReturnRateBySpeed) {
  C_vehicle& v = Car();
  S_vehicle_param_state& p = v.params;
  p.steer_angle_standing = 0.6f;
  p.steer_angle_top_speed = 0.2f;
  p.steer_rate_standing = 1.0f;
  p.steer_return_standing = 2.0f;
  p.steer_rate_top_speed = 0.5f;
  p.steer_return_top_speed = 1.0f;
  struct Case {
    float speed, angle, target, after, steer_max;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.5f, 0.125f, 0.6f},     // growing: the steering rate
      {0.0f, 0.5f, 0.25f, 0.25f, 0.6f},     // shrinking: the return rate lands on it
      {0.0f, -0.125f, 0.5f, 0.125f, 0.6f},  // opposite sides: the return rate
      {60.0f, 0.0f, 0.5f, 0.0625f, 0.2f},   // past top speed: the top-speed values
      {25.0f, 0.0f, 0.5f, 0.09375f, 0.4f},
  };
  for (const Case& c : cases) {
    v.motion.speed = c.speed;
    v.controls.steer_angle = c.angle;
    v.controls.steer_target = c.target;
    v.UpdateSteering(0.125f);
    EXPECT_FLOAT_EQ(v.controls.steer_angle, c.after) << c.speed << " " << c.angle;
    EXPECT_FLOAT_EQ(v.controls.steer_max, c.steer_max) << c.speed;
  }
}

TEST_F(VehicleVisuals, WheelSpinWrapsOnceAndSkipsLockedAndNeutralSpinningWheels) {
  C_vehicle& v = Car();
  S_vehicle_wheel& w = *v.wheels[0];
  w.radius = 0.5f;
  w.roll_dir = S_vector(0, 0, 1);
  w.flags &= ~(uint32_t{kWheelDriven} | kWheelCountedDriven | kWheelLocked | kWheelLost);
  const float two_pi = 6.2831855f;
  struct Case {
    uint32_t flags;
    int32_t gear;
    float angle, travel_z, after;
  };
  const Case cases[] = {
      {0, 1, two_pi + 0.01f, 0.0f, 0.01f},          // one wrap
      {0, 1, 4.0f * two_pi, 0.0f, 3.0f * two_pi},   // only one wrap per update
      {0, 1, 1.0f, 0.25f, 0.5f},                    // rolled a quarter metre
      {0, 1, 0.25f, 0.25f, 0.25f - 0.5f + two_pi},  // below zero wraps up
      {kWheelLocked, 1, 1.0f, 0.25f, 1.0f},
      {uint32_t{kWheelDriven} | kWheelSpinning, 0, 1.0f, 0.25f, 1.0f},
  };
  for (const Case& c : cases) {
    w.flags = (w.flags & ~(uint32_t{kWheelDriven} | kWheelLocked | kWheelSpinning)) | c.flags;
    v.drive.gear = c.gear;
    w.spin_angle = c.angle;
    w.travel = S_vector(0, 0, c.travel_z);
    v.UpdateWheelSpin(0.1f);
    EXPECT_NEAR(w.spin_angle, c.after, 1e-5f) << c.flags << " " << c.angle;
    EXPECT_EQ(w.travel.z, 0.0f);
  }
}

TEST_F(VehicleVisuals, BandScrollStaysWithinOneAndStripsOutsideTheWheelsAreSkipped) {
  C_vehicle& v = Car();
  v.drive.idle_revs = 10.0f;
  v.drive.max_revs = 100.0f;
  v.drive.engine_revs = 10.0f;  // no scroll from the revs
  for (const float s : {1.3f, -1.3f, 0.9f, -0.9f}) {
    v.visuals.band_scroll_left = s;
    v.UpdateBandStrips(0.1f);
    const float expected = std::fabs(s) > 1.0f ? s - std::trunc(s) : s;
    EXPECT_NEAR(v.visuals.band_scroll_left, expected, 1e-6f) << s;
  }
  // A middle strip at the last axle, and one naming a wheel past the list.
  ASSERT_EQ(v.visuals.band_strips_left.size(), 2u);
  S_band_strip& middle = v.visuals.band_strips_left[1];
  const S_vector before = middle.frame->pos;
  for (const uint16_t index : {static_cast<uint16_t>(v.wheels.size() - 2), uint16_t{99}}) {
    middle.wheel_index = index;
    middle.band_flags = 0x1;
    v.UpdateBandStrips(0.1f);
    EXPECT_EQ(middle.frame->pos.z, before.z) << index;
  }
  // In range it moves to its wheel's bottom.
  middle.wheel_index = 0;
  v.UpdateBandStrips(0.1f);
  EXPECT_FLOAT_EQ(middle.frame->pos.z, v.wheels[0]->mount.z);
}
