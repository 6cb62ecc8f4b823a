// The body's motion on the yard's floor: sub-steps, the turn about the
// centre of mass, a car dropped onto the floor settling and resting without
// ground queries, driving off, and the turn radius.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::VecNear;
using vehicle_test::VehicleWorldTest;

class Motion : public VehicleWorldTest {
protected:
  // The minimal car high above the floor, every wheel hanging.
  C_vehicle& Aloft() { return Place(S_vector(0, 10, 0)); }
};

TEST_F(Motion, AStepSplitsIntoEqualSubStepsNoLongerThanTheLongest) {
  struct Case {
    float dt;
    uint16_t count;
  };
  // An exact multiple of the longest sub-step still takes one more.
  const Case cases[] = {{0.083f, 3}, {0.028f, 1}, {0.01f, 1}, {0.056f, 3}, {0.029f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    C_vehicle& v = Aloft();
    const float g = v.motion.gravity;
    v.SubStep(c.dt, 0.0f, 0.0f);
    EXPECT_EQ(v.motion.substep_count, c.count);
    EXPECT_EQ(v.motion.substep_index, c.count);
    // Free fall, semi-implicit: the drop is g h^2 (1 + 2 + ... + n).
    const float h = c.dt / static_cast<float>(c.count);
    const float n = static_cast<float>(c.count);
    EXPECT_NEAR(v.motion.velocity.y, -g * c.dt, 1e-5f);
    EXPECT_NEAR(v.motion.position.y, 10.0f - g * h * h * n * (n + 1.0f) * 0.5f, 1e-5f);
    EXPECT_NEAR(v.controls.ramp_step, c.dt, 0.0f);
  }
}

TEST_F(Motion, TheBodyTurnsAboutItsCentreOfMassAndTheFrameFollows) {
  C_vehicle& v = Aloft();
  S_vehicle_motion_state& m = v.motion;
  m.weight_force = S_vector(0, 0, 0);
  m.com_local = S_vector(0, 0, 1);
  v.SyncFromFrame();
  m.spin = S_vector(0, 1, 0);
  m.min_turn_radius = 20.0f;
  v.SubStep(0.02f, 0.0f, 0.0f);
  // A turn about +y takes forward toward -x; the origin swings round the centre.
  const float s = std::sin(0.02f), c = std::cos(0.02f);
  EXPECT_TRUE(VecNear(m.axis_forward, S_vector(-s, 0, c), 1e-5f));
  EXPECT_TRUE(VecNear(m.axis_right, S_vector(c, 0, s), 1e-5f));
  EXPECT_TRUE(VecNear(m.axis_up, S_vector(0, 1, 0), 1e-5f));
  EXPECT_TRUE(VecNear(m.position, S_vector(s, 10, 1 - c), 1e-5f));
  EXPECT_TRUE(VecNear(m.com_world, S_vector(0, 10, 1), 1e-5f));
  const S_matrix& w = v.model->GetWorldMatrix();
  EXPECT_TRUE(VecNear(w.GetRow(2), m.axis_forward, 1e-5f));
  EXPECT_TRUE(VecNear(w.GetPos(), m.position, 1e-5f));
  EXPECT_TRUE(VecNear(m.body_matrix.GetPos(), m.position, 1e-5f));
  // Driving 10 m/s while turning 1 rad/s is a 10 m circle.
  m.velocity = m.axis_forward * 10.0f;
  v.SubStep(0.02f, 0.0f, 0.0f);
  EXPECT_NEAR(m.turn_radius, 10.0f, 0.01f);
  EXPECT_NEAR(m.min_turn_radius, 10.0f, 0.01f);
  EXPECT_NEAR(m.step_distance, 0.2f, 1e-5f);
}

TEST_F(Motion, TheTurnRadiusOfASlowSteeredCarIsTheSmallestWithTheSteeringSign) {
  struct Case {
    float steer, speed, radius;
  };
  const Case cases[] = {{0.0f, 0.0f, 0.0f},
                        {0.2f, 0.0f, 7.0f},
                        {-0.2f, 0.0f, -7.0f},
                        {0.2f, 3.0f, 0.0f},
                        {-0.2f, 3.0f, -0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer);
    C_vehicle& v = Aloft();
    v.motion.weight_force = S_vector(0, 0, 0);
    v.motion.min_turn_radius = 7.0f;
    v.controls.steer_angle = c.steer;
    v.motion.velocity = S_vector(0, 0, c.speed);
    v.motion.speed = c.speed;
    v.SubStep(0.02f, 0.0f, 0.0f);
    EXPECT_EQ(v.motion.turn_radius, c.radius);
  }
}

TEST_F(Motion, SteeringTowardAPointTurnsTheWheelsByItsSide) {
  struct Case {
    S_vector target;
    float steer;
  };
  const float small = std::atan(0.1f) / 0.5f;
  const Case cases[] = {
      {{10, 10, 10}, 0.5f},           // far right: full lock
      {{1, 10, 10}, small * 0.5f},    // a little right
      {{-1, 10, 10}, -small * 0.5f},  // a little left
      {{-10, 10, -1}, -0.5f},         // behind on the left
      {{0, 10, 10}, 0.0f},            // straight ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.x);
    C_vehicle& v = Aloft();
    v.motion.weight_force = S_vector(0, 0, 0);
    v.controls.steer_max = 0.5f;
    v.controls.steer_to_target = 1;
    v.controls.steer_target_point = c.target;
    v.SubStep(0.02f, 0.0f, 0.0f);
    EXPECT_NEAR(v.controls.steer_target, c.steer, 1e-5f);
  }
  // No steering range: no angle to steer, not a number either.
  C_vehicle& v = Aloft();
  v.motion.weight_force = S_vector(0, 0, 0);
  v.controls.steer_max = 0.0f;
  v.controls.steer_to_target = 1;
  v.controls.steer_target_point = S_vector(0, 10, 10);
  v.SubStep(0.02f, 0.0f, 0.0f);
  EXPECT_EQ(v.controls.steer_target, 0.0f);
}

TEST_F(Motion, ADroppedCarSettlesOnItsSpringsAndRestsWithoutAskingForGround) {
  C_vehicle& v = Place(S_vector(3, 0.5f, 5));
  const S_vehicle_motion_state& m = v.motion;
  Run(v, 150);
  const float quarter = m.mass * m.gravity * 0.25f;
  for (const S_vehicle_wheel* w : v.wheels) {
    EXPECT_NEAR(w->spring_force, quarter, quarter * 0.02f);
    EXPECT_TRUE(w->flags & kWheelTouching);
  }
  EXPECT_TRUE(m.state_flags & kVehicleAtRest);
  EXPECT_EQ(m.velocity, S_vector(0, 0, 0));
  EXPECT_FALSE(v.GetFlag3());

  // With the floor switched off the resting car still stands: its wheels
  // are held on their last planes and nothing is asked.
  const S_vector at = m.position;
  for (S_coll_triangle& t : const_cast<S_coll_tree*>(World().Tree())->triangles)
    t.flags |= kCollElementDisabled;
  v.motion.state_flags |= kVehicleAwake;
  Run(v, 5);
  EXPECT_TRUE(VecNear(m.position, at, 1e-3f));
  for (const S_vehicle_wheel* w : v.wheels) EXPECT_TRUE(w->flags & kWheelTouching);
}

TEST_F(Motion, ACarStandingAcrossASlopeDoesNotCreepDownIt) {
  for (const bool engine : {false, true}) {
    SCOPED_TRACE(engine);
    C_vehicle& v = Place(S_vector(0, 5.3f, 80));  // facing +z, the slope falls to -x
    const S_vehicle_motion_state& m = v.motion;
    if (engine) {
      v.SetFuel(50.0f);
      v.SetEngineOn(true, true);
      v.controls.driver_present = 1;
    }
    Run(v, 100);
    const S_vector at = m.position;
    Run(v, 250);
    EXPECT_NEAR(m.position.x, at.x, 0.02f);
    EXPECT_NEAR(m.position.z, at.z, 0.02f);
    EXPECT_GT(m.axis_right.y, 0.09f);  // it leans with the slope
  }
}

TEST_F(Motion, ACarDrivesOffAlongItsHeadingAndTheLowSpeedHoldLetsItGo) {
  C_vehicle& v = Place(S_vector(0, 0.2f, 0), 1.5707964f);  // facing -x
  const S_vehicle_motion_state& m = v.motion;
  Run(v, 100);
  const S_vector start = m.position;
  v.SetFuel(50.0f);
  v.SetEngineOn(true, true);
  v.controls.driver_present = 1;
  for (int f = 0; f < 100; ++f) {
    v.SetThrottle(1.0f);
    Run(v, 1);
  }
  EXPECT_GT(m.speed, 3.0f);
  EXPECT_GT(start.x - m.position.x, 3.0f);
  EXPECT_NEAR(m.position.z, start.z, 0.05f);
  EXPECT_LT(m.heading_angle, 0.05f);
  EXPECT_FALSE(v.GetFlag3());
  EXPECT_FALSE(m.state_flags & kVehicleAtRest);
  EXPECT_GT(m.rolling_speed, 3.0f);
}

}  // namespace
