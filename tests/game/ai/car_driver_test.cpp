// The car driver: curve radii and light phases on paths built in code, and
// cars it drives on the yard of the vehicle tests: a loop followed and left
// at a stop index, a red light, a parked car in the way, a lane change that
// waits for its gap, parking, brake lights and the signals at an oncoming car.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/ai/car_driver.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace car_driver_test {

S_driver_waypoint Waypoint(float x, float z, float speed = 8.0f, float radius = 4.0f) {
  S_driver_waypoint w;
  for (S_vector& p : w.lane_points) p = S_vector(x, 0.5f, z);
  w.speed = speed;
  w.radius = radius;
  w.point_word = kWaypointOnSegment;
  return w;
}

// Lane lengths from each waypoint's predecessor (the first from the last).
void SetLengths(std::vector<S_driver_waypoint>& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const S_driver_waypoint& prev = path[(i + path.size() - 1) % path.size()];
    for (int l = 0; l < kDriverLanes; ++l)
      path[i].lane_lengths[l] = (path[i].lane_points[l] - prev.lane_points[l]).Length();
  }
}

class DriverYard : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    drivers_.clear();
    std::erase_if(mission->active_actors, [this](C_actor* a) {
      for (C_car* c : cars_)
        if (a == c) return true;
      return false;
    });
    VehicleWorldTest::TearDown();
  }
  // A car with somebody at the wheel and the engine running, facing yaw
  // (0: +z), listed among the mission's actors so that sweeps meet it.
  C_car& Car(const S_vector& pos, float yaw = 0.0f) {
    const S_quat rot = S_quat::Make(S_vector(0, 1, 0), yaw);
    C_car& car = PlaceCar(pos, &rot);
    C_vehicle& v = car.vehicle;
    v.SetSoundsOn(false);
    v.SetSeatWeight(0, 80.0f);
    v.controls.driver_present = 1;
    v.SetFuel(50.0f);
    v.SetEngineOn(true, true);
    car.dir = v.motion.axis_forward;
    mission->active_actors.push_back(&car);
    Settle(car);
    return car;
  }
  // The car comes down onto its springs.
  static void Settle(C_car& car) {
    for (int i = 0; i < 50; ++i) {
      car.Update(20);
      car.UpdateLate(20);
    }
  }
  C_car_driver& Driver(C_car& car, std::vector<S_driver_waypoint> path, uint32_t mode) {
    drivers_.push_back(std::make_unique<C_car_driver>());
    C_car_driver& d = *drivers_.back();
    d.AttachCar(&car);
    SetLengths(path);
    d.waypoints = std::move(path);
    d.mode = mode;
    d.Restart();
    d.final_speed = kDriverNoSpeedLimit;
    return d;
  }
  // One frame: the driver's step, then the car's.
  static uint8_t Frame(C_car_driver& d, C_car& car, uint32_t dt = 20) {
    const uint8_t r = d.Update(dt);
    car.Update(static_cast<int32_t>(dt));
    car.UpdateLate(static_cast<int32_t>(dt));
    return r;
  }
  static float FlatDistance(const S_vector& a, const S_vector& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  }
  std::vector<std::unique_ptr<C_car_driver>> drivers_;
};

TEST_F(DriverYard, ATrafficCarDrivesRoundALoopAndStopsAtTheStopIndex) {
  // A 30 x 50 m rectangle of right turns, from the corner the car stands on.
  std::vector<S_driver_waypoint> loop = {Waypoint(-20, 20), Waypoint(10, 20), Waypoint(10, -30),
                                         Waypoint(-20, -30)};
  C_car& car = Car(S_vector(-20, 0.2f, -30));
  C_car_driver& d = Driver(car, loop, kDriveTraffic);
  d.current_index = 0;
  const S_vector start = car.vehicle.motion.position;

  // Every corner is reached in turn, in order, and the car comes back round.
  std::vector<uint32_t> reached;
  float top_speed = 0.0f;
  int frame = 0;
  for (; frame < 3000 && reached.size() < 5; ++frame) {
    const uint32_t before = d.current_index;
    ASSERT_EQ(Frame(d, car), 1);
    if (d.current_index != before) reached.push_back(before);
    top_speed = std::max(top_speed, car.vehicle.GetSpeed());
  }
  ASSERT_EQ(reached, (std::vector<uint32_t>{0, 1, 2, 3, 0}));
  EXPECT_GT(top_speed, 5.0f);
  EXPECT_LT(top_speed, 8.0f * 1.2f);
  EXPECT_GT(FlatDistance(car.vehicle.motion.position, start), 20.0f);  // on the far side

  // Told to stop before waypoint 3, the car halts short of it and stays.
  d.stop_index = 3;
  for (int i = 0; i < 1500 && !(d.current_index == 3 && car.vehicle.GetSpeed() < 0.05f); ++i)
    Frame(d, car);
  EXPECT_EQ(d.current_index, 3u);
  const S_vector stopped = car.vehicle.motion.position;
  for (int i = 0; i < 200; ++i) Frame(d, car);
  EXPECT_EQ(d.current_index, 3u);
  EXPECT_LT(FlatDistance(car.vehicle.motion.position, stopped), 0.3f);
  EXPECT_LT(FlatDistance(car.vehicle.motion.position, loop[3].Point()), 12.0f);
}

}  // namespace car_driver_test
