// The car's placement commands on the yard: a repair sets it upright on the
// ground and restarts it, SetSpeed restarts it moving or standing, Reset
// takes it out of the world and AfterPlacement brings it back.
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicle/car.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

using fixtures::VecNear;

class CarCommands : public vehicle_test::VehicleWorldTest {
protected:
  // A car on the minimal model at pos, its frame rotated by q, in the mission.
  C_car& Car(const S_vector& pos, const S_quat& q) { return PlaceCar(pos, &q); }
};

TEST_F(CarCommands, ARepairStandsTheCarUprightOnTheGroundWithItsEngineRunning) {
  // On its side, 2 m up, heading +x and a little up.
  C_car& car = Car(S_vector(2, 2, 4), S_quat::Make(S_vector(0, 0, 1), 1.5707964f));
  car.SetDir(S_vector(0.8f, 0.6f, 0));
  car.vehicle.motion.velocity = S_vector(3, -4, 0);
  car.Repair(1);
  const S_vehicle_motion_state& m = car.vehicle.motion;
  EXPECT_TRUE(VecNear(m.axis_up, S_vector(0, 1, 0)));
  EXPECT_TRUE(VecNear(m.axis_forward, S_vector(1, 0, 0)));
  EXPECT_TRUE(VecNear(car.GetDir(), S_vector(1, 0, 0)));
  EXPECT_NEAR(m.position.y, 0.3f, 1e-5f);
  EXPECT_EQ(m.velocity, S_vector(0, 0, 0));
  EXPECT_TRUE(car.vehicle.sounds.engine_running);
  EXPECT_EQ(car.drive.freshly_initialised, 1);
  EXPECT_EQ(car.vehicle.placement.volumes_registered, 1);

  // Nothing below: it stays where it is (0.3 m up), upright.
  C_car& lost = Car(S_vector(100, 5, 0), S_quat::Make(S_vector(0, 0, 1), 1.0f));
  lost.Repair(1);
  EXPECT_TRUE(VecNear(lost.vehicle.motion.position, S_vector(100, 5.3f, 0)));
  EXPECT_TRUE(VecNear(lost.vehicle.motion.axis_up, S_vector(0, 1, 0)));
}

TEST_F(CarCommands, SetSpeedRestartsAndResetAndAfterPlacementMoveTheCar) {
  C_car& car = Car(S_vector(0, 0.2f, 0), S_quat::Make(S_vector(0, 1, 0), 1.5707964f));
  const S_vehicle_motion_state& m = car.vehicle.motion;
  car.vehicle.SyncToFrame(0);
  car.SetSpeed(15.0f, 0);
  EXPECT_EQ(m.speed, 15.0f);
  EXPECT_TRUE(VecNear(m.velocity, m.axis_forward * 15.0f));
  EXPECT_TRUE(VecNear(car.GetDir(), S_vector(-1, 0, 0)));
  EXPECT_TRUE(car.vehicle.sounds.engine_running);
  EXPECT_EQ(car.drive.freshly_initialised, 0);
  EXPECT_EQ(car.GetMode(), kModeActive);
  EXPECT_FALSE(car.vehicle.IsFrozen());
  car.vehicle.SyncToFrame(0);
  car.SetSpeed(0.0f, 0);
  EXPECT_EQ(m.speed, 0.0f);
  EXPECT_FALSE(car.vehicle.sounds.engine_running);
  EXPECT_EQ(car.drive.freshly_initialised, 1);

  // Out of the world, moved 10 m, back: the motion keeps its heading.
  car.vehicle.motion.velocity = m.axis_forward * 5.0f;
  car.drive.lock_count = 2;
  car.Reset(0);
  EXPECT_EQ(car.last_reset_flags, 0);
  EXPECT_EQ(car.drive.lock_count, 0);
  EXPECT_EQ(car.vehicle.placement.volumes_registered, 0);
  SetFramePos(car.vehicle.model, S_vector(0, 0.2f, 10));
  car.AfterPlacement();
  EXPECT_EQ(car.vehicle.placement.volumes_registered, 1);
  EXPECT_TRUE(VecNear(m.position, S_vector(0, 0.2f, 10)));
  EXPECT_TRUE(VecNear(m.velocity, S_vector(-5, 0, 0)));
  EXPECT_EQ(car.drive.freshly_initialised, 1);
}

}  // namespace
