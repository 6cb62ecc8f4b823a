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

// ---- paths built in code ----

TEST(CarDriverPath, CurveRadiiFollowTheCornersAndChaseTakesSharpCornersAsRightAngles) {
  const float kRightAngleRadius = std::tan(1.5707964f / 2.0f - 0.0001f) * 10.0f;  // about 9.99
  struct Case {
    const char* name;
    std::vector<S_vector> points;
    float radius;
    uint32_t mode;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"straight",
       {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}},
       20.0f,
       kDriveTraffic,
       {kDriverStraightRadius, kDriverStraightRadius, kDriverStraightRadius}},
      {"right angle",
       {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}},
       20.0f,
       kDriveTraffic,
       {kDriverStraightRadius, kRightAngleRadius, kDriverStraightRadius}},
      {"right angle, stretch capped by the radius",
       {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}},
       5.0f,
       kDriveTraffic,
       {kDriverStraightRadius, kRightAngleRadius / 2.0f, kDriverStraightRadius}},
      {"sharp corner in traffic",
       {{0, 0, 0}, {0, 0, 10}, {7.0710678f, 0, 2.9289322f}},
       20.0f,
       kDriveTraffic,
       {kDriverStraightRadius, std::tan(0.7853982f / 2.0f - 0.0001f) * 10.0f,
        kDriverStraightRadius}},
      {"sharp corner in a chase",
       {{0, 0, 0}, {0, 0, 10}, {7.0710678f, 0, 2.9289322f}},
       20.0f,
       kDriveChase,
       {kDriverStraightRadius, kRightAngleRadius, kDriverStraightRadius}},
  };
  for (const Case& c : cases) {
    C_car_driver d;  // no car: the path starts along +z
    d.mode = c.mode;
    for (const S_vector& p : c.points) {
      S_driver_waypoint w = Waypoint(p.x, p.z, 10.0f, c.radius);
      for (S_vector& q : w.lane_points) q = p;
      d.waypoints.push_back(w);
    }
    d.ComputeCurveRadii();
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(d.waypoints[i].curve_radius, c.expected[i], 0.01f) << c.name << " " << i;
  }
  EXPECT_NEAR(kRightAngleRadius, 9.99f, 0.01f);
}

TEST(CarDriverPath, ALightLetsCarsPassInPhasesFiveToEightOnly) {
  for (int32_t phase = -1; phase <= 10; ++phase)
    EXPECT_EQ(DriverLightAllows(phase), phase >= 5 && phase <= 8) << phase;
}

// ---- cars on the yard ----

TEST_F(DriverYard, ARedLightHoldsTheCarAtTheWaypointUntilItTurnsGreen) {
  int32_t phase = 0;  // red
  std::vector<S_driver_waypoint> path = {Waypoint(0, 0, 8.0f, 4.0f), Waypoint(0, 40)};
  path[0].traffic_light = &phase;
  C_car& car = Car(S_vector(0, 0.2f, -40));
  C_car_driver& d = Driver(car, path, kDriveTraffic);
  for (int i = 0; i < 1000; ++i) Frame(d, car);
  EXPECT_EQ(d.current_index, 0u);
  EXPECT_LT(car.vehicle.GetSpeed(), 0.1f);
  const float front_z = car.GetEndPoint(true)->z;
  EXPECT_LT(front_z, 0.5f);   // not over the line
  EXPECT_GT(front_z, -6.0f);  // but up at it

  phase = 6;  // green
  for (int i = 0; i < 300; ++i) Frame(d, car);
  EXPECT_EQ(d.current_index, 1u);
  EXPECT_GT(car.vehicle.motion.position.z, 5.0f);
}

TEST_F(DriverYard, TrafficStopsBehindACarInTheWayAndAChaseCarOnlyBehindItsDesignatedActor) {
  struct Case {
    uint32_t mode;
    bool designated;
    bool stops;
  };
  for (const Case c : {Case{kDriveTraffic, false, true}, Case{kDriveChase, false, false},
                       Case{kDriveChase, true, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " designated " << c.designated);
    C_car& parked = Car(S_vector(0, 0.2f, 10));
    C_car& car = Car(S_vector(0, 0.2f, -30));
    C_car_driver& d = Driver(car, {Waypoint(0, 30, 10.0f), Waypoint(0, 45, 10.0f)}, c.mode);
    if (c.designated) d.designated_actor = &parked;
    float gap = 100.0f;
    bool seen = false, behind = false;
    for (int i = 0; i < 600; ++i) {
      Frame(d, car);
      seen = seen || d.obstacle == &parked;
      behind = behind || (d.secondary_flags & kDriverBehindDesignated);
      gap = std::min(gap, parked.vehicle.motion.position.z - car.vehicle.motion.position.z);
    }
    EXPECT_TRUE(seen);
    if (c.stops) {
      EXPECT_LT(car.vehicle.GetSpeed(), 0.1f);
      EXPECT_GT(gap, 4.6f);  // bodies 4.2 m long: a gap between them
      EXPECT_LT(gap, 12.0f);
      EXPECT_EQ(behind, c.designated);
    } else {
      EXPECT_LT(gap, 4.4f);  // drove into it
    }
    ReleaseCars();
    mission->active_actors.clear();
    drivers_.clear();
  }
}

TEST_F(DriverYard, AnOncomingCarIsFlashedAndHonkedAtAndMutesTheThrottle) {
  C_car& oncoming = Car(S_vector(0, 0.2f, -15), 3.1415927f);
  C_car& car = Car(S_vector(0, 0.2f, -30));
  C_car_driver& d = Driver(car, {Waypoint(0, 30, 10.0f), Waypoint(0, 45, 10.0f)}, kDriveTraffic);
  car.SetSpeed(8.0f, 0);
  d.smoothed_look_ahead = 20.0f;

  GameSrand(1234);
  ASSERT_EQ(d.Update(20), 1);
  EXPECT_EQ(d.obstacle, &oncoming);
  EXPECT_TRUE(d.state_flags & kDriverObstacleOncoming);
  EXPECT_TRUE(d.state_flags & kDriverObstacleIsCar);
  EXPECT_EQ(d.throttle_clock, -1500);
  EXPECT_EQ(car.vehicle.controls.throttle[0], 0.0f);

  // The patterns come from the generator in a fixed order: flash count, the
  // on and off time of each flash, its tail; then the horn's.
  GameSrand(1234);
  const S_driver_signal_state& s = d.signals;
  ASSERT_EQ(s.flash_count, GameRand() % 5 + 2);
  for (int i = 0; i < s.flash_count; ++i) {
    EXPECT_EQ(s.flash_on[i], GameRand() % 150 + 100);
    EXPECT_EQ(s.flash_off[i], GameRand() % 150 + 100);
  }
  EXPECT_EQ(s.flash_tail, GameRand() % 4000 + 1000);
  ASSERT_EQ(s.horn_count, GameRand() % 3 + 2);
  for (int i = 0; i < s.horn_count; ++i) {
    EXPECT_EQ(s.horn_on[i], GameRand() % 300 + 100);
    EXPECT_EQ(s.horn_off[i], GameRand() % 300 + 100);
  }
  EXPECT_EQ(s.horn_tail, GameRand() % 4000 + 1000);

  // The horn sounds and the headlights flash, on and off.
  int horn_frames = 0, flash_frames = 0, dark_frames = 0;
  for (int i = 0; i < 50; ++i) {
    Frame(d, car);
    horn_frames += car.vehicle.sounds.horn_on;
    if (car.drive.headlights_scripted)
      (car.vehicle.lights.light_word & kLightMain ? flash_frames : dark_frames) += 1;
  }
  EXPECT_GT(horn_frames, 0);
  EXPECT_LT(horn_frames, 50);
  EXPECT_GT(flash_frames, 0);
  EXPECT_GT(dark_frames, 0);

  // The player coming at the car silences its throttle twice as long.
  C_car& player = Car(S_vector(20, 0.2f, -15), 3.1415927f);
  C_car& second = Car(S_vector(20, 0.2f, -30));
  C_car_driver& d2 =
      Driver(second, {Waypoint(20, 30, 10.0f), Waypoint(20, 45, 10.0f)}, kDriveTraffic);
  second.SetSpeed(8.0f, 0);
  d2.smoothed_look_ahead = 20.0f;
  player.type = kActorPlayer;
  d2.Update(20);
  player.type = kActorCar;
  EXPECT_EQ(d2.obstacle, &player);
  EXPECT_EQ(d2.throttle_clock, -3000);
}

TEST_F(DriverYard, BrakeLightsStayOnHalfASecondUnlessTheyFollowTheBrakeThemselves) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_car_driver& d = Driver(car, {Waypoint(0, 30)}, kDriveTraffic);
  uint32_t& lights = car.vehicle.lights.light_word;
  for (const bool automatic : {false, true}) {
    lights = automatic ? kLightBrakeAuto : 0;
    d.signals = S_driver_signal_state{};
    d.UpdateLights(20, 0.3f);  // one tap
    EXPECT_EQ((lights & kLightBrake) != 0, !automatic);
    for (uint32_t t = 20; t <= kDriverBrakeLightHoldMs; t += 20) d.UpdateLights(20, 0.0f);
    EXPECT_EQ((lights & kLightBrake) != 0, !automatic) << "held for " << kDriverBrakeLightHoldMs;
    d.UpdateLights(20, 0.0f);
    EXPECT_FALSE(lights & kLightBrake);
  }
  // A car under forced steering is kept silent.
  d.signals.flags |= kDriverHonking;
  d.signals.horn_count = 1;
  d.signals.horn_on[0] = 1000;
  d.UpdateHorn(20);
  EXPECT_EQ(car.vehicle.sounds.horn_on, 1);
  car.drive.forced_steering = 1;
  d.UpdateHorn(20);
  EXPECT_EQ(car.vehicle.sounds.horn_on, 0);
  car.drive.forced_steering = 0;
}

TEST_F(DriverYard, AParkedCarKeepsItsEngineOffAndLeavesTheControlsAlone) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_car_driver& d = Driver(car, {Waypoint(0, 30), Waypoint(0, 60)}, kDriveTraffic);
  d.lane_options = kLaneChangePark;
  d.state_flags = kDriverParking;
  C_vehicle& v = car.vehicle;
  ASSERT_EQ(d.Update(20), 1);
  EXPECT_TRUE(d.secondary_flags & kDriverParked);
  for (int i = 0; i < 100; ++i) Frame(d, car);
  EXPECT_FALSE(v.sounds.engine_running);
  v.controls.brake = 0.25f;
  v.controls.steer_target = 0.125f;
  v.controls.speed_limit = 77.0f;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d.Update(20), 1);
  EXPECT_EQ(v.controls.brake, 0.25f);
  EXPECT_EQ(v.controls.steer_target, 0.125f);
  EXPECT_EQ(v.controls.speed_limit, 77.0f);
  EXPECT_FALSE(v.sounds.engine_running);
  // Withdrawn, the order lets the car drive on.
  d.lane_options = 0;
  d.secondary_flags = 0;
  for (int i = 0; i < 200; ++i) Frame(d, car);
  EXPECT_FALSE(d.state_flags & kDriverParking);
}

TEST_F(DriverYard, ALaneChangeWaitsForAClearRoadAndStopsShortOfTheWaypoint) {
  // Two lanes 3.5 m apart; the car drives in lane 0 and the next waypoint is
  // in lane 1.
  auto two_lanes = [](float z) {
    S_driver_waypoint w = Waypoint(0, z);
    w.lane_points[1] = S_vector(3.5f, 0.5f, z);
    return w;
  };
  struct Case {
    const char* name;
    bool obstacle_known;
    float waypoint_z;
    bool changes;
    bool throttle;
  };
  const Case cases[] = {
      {"free", false, 0.0f, true, true},
      {"car ahead, far", true, 0.0f, false, true},
      {"car ahead, within 15 m", true, -18.0f, false, false},
  };
  C_car& other = Car(S_vector(40, 0.2f, 40));
  C_car& car = Car(S_vector(0, 0.2f, -30));
  for (const Case& c : cases) {
    std::vector<S_driver_waypoint> path = {two_lanes(-40), two_lanes(c.waypoint_z), two_lanes(40)};
    path[1].lane = 1;
    C_car_driver& d = Driver(car, path, kDriveTraffic);
    d.current_index = 1;
    d.obstacle = c.obstacle_known ? &other : nullptr;
    ASSERT_EQ(d.Update(20), 1);
    EXPECT_EQ((d.state_flags & kDriverLaneChange) != 0, c.changes) << c.name;
    EXPECT_EQ(d.waypoints[0].lane, c.changes ? 1 : 0) << c.name;
    EXPECT_TRUE(d.signals.flags & kDriverWishRight) << c.name;
    EXPECT_EQ(car.vehicle.controls.throttle[0] > 0.0f, c.throttle) << c.name;
    if (c.changes) EXPECT_GT(d.steering, 0.0f) << c.name;  // towards the right lane
  }
}

TEST_F(DriverYard, ACarPullingOverReachesTheKerbLaneAndParksThoughItsRearStandsAboveTheRoad) {
  // The road graph's lane points lie on the road, well below the car's rear
  // reference point: the lane is reached across the road, whatever the height.
  auto two_lanes = [](float z) {
    S_driver_waypoint w = Waypoint(0, z);
    for (S_vector& p : w.lane_points) p.y = -0.4f;
    w.lane_points[1] = S_vector(3.5f, -0.4f, z);
    return w;
  };
  C_car& car = Car(S_vector(0, 0.2f, -40));
  std::vector<S_driver_waypoint> path = {two_lanes(-50), two_lanes(0), two_lanes(50)};
  path[1].lane = 1;
  C_car_driver& d = Driver(car, path, kDriveTraffic);
  d.current_index = 1;
  d.lane_options = kLaneChangePark;
  for (int i = 0; i < 1500 && !(d.secondary_flags & kDriverParked); ++i) Frame(d, car);
  EXPECT_TRUE(d.secondary_flags & kDriverParked);
  EXPECT_NEAR(car.vehicle.motion.position.x, 3.5f, 0.8f);
  EXPECT_LT(car.vehicle.GetSpeed(), 0.2f);
}

TEST_F(DriverYard, SteeringIsHeldToTheLockAndAnAimWithinItTakesTheCarOutOfReverse) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  C_car_driver& d = Driver(car, {Waypoint(0, 30)}, kDriveTraffic);
  const float lock = v.controls.steer_max;
  ASSERT_GT(lock, 0.1f);
  struct Case {
    float aim_angle;  // from straight ahead, towards the right
    float steering;
    int32_t gear_requested;
  };
  const Case cases[] = {
      {lock * 0.5f, 0.5f, 1},
      {-lock * 0.5f, -0.5f, 1},
      {1.5f, 1.0f, -1},  // beyond the lock: full lock, still in reverse
  };
  for (const Case& c : cases) {
    v.drive.gear = v.drive.gear_requested = -1;
    d.step.reference_point = *car.GetEndPoint(true);
    d.step.car_direction = v.motion.axis_forward;
    d.step.right_axis = v.motion.axis_right;
    d.step.up_axis = v.motion.axis_up;
    d.step.aim_point = d.step.reference_point + (v.motion.axis_forward * std::cos(c.aim_angle) +
                                                 v.motion.axis_right * std::sin(c.aim_angle)) *
                                                    10.0f;
    d.ComputeSteering();
    EXPECT_NEAR(d.steering, c.steering, 0.01f) << c.aim_angle;
    EXPECT_EQ(v.drive.gear_requested, c.gear_requested) << c.aim_angle;
  }
}

TEST_F(DriverYard, ASlidingRearIsSteeredIntoUnlessTheCarHasNoRearWheels) {
  // Moving sideways to the right at 5 m/s while the aim lies ahead on the
  // left: a car whose rear wheel slides steers into the slide with the brake
  // off; a car of one axle has no rear wheel to ask and steers at its aim.
  std::vector<fixtures::S_car_part> one_axle = fixtures::MinimalCarParts();
  fixtures::RemoveCarPart(one_axle, "DWHL1");
  fixtures::RemoveCarPart(one_axle, "DWHR1");
  for (const bool rear_wheels : {true, false}) {
    Y3D_model* m =
        fixtures::MakeTestCarModel("testcar", rear_wheels ? fixtures::MinimalCarParts() : one_axle);
    models_.push_back(m);
    m->LinkTo(scene->GetPrimarySector());
    SetFramePos(m, S_vector(rear_wheels ? 0.0f : 10.0f, 0.2f, 0));
    m->Update();
    cars_.push_back(new C_car);
    C_car& car = *cars_.back();
    car.vehicle.vehicle_options |= kVehicleAnyModel;  // no driven wheel needed
    ASSERT_TRUE(car.SetFrame(m));
    car.GameInit();
    C_vehicle& v = car.vehicle;
    ASSERT_EQ(v.wheels.size(), rear_wheels ? 4u : 2u);
    C_car_driver& d = Driver(car, {Waypoint(0, 30)}, kDriveChase);
    v.controls.steer_max = 0.5f;
    v.motion.speed = 5.0f;
    v.motion.velocity = S_vector(5.0f, 0, 0);
    for (S_vehicle_wheel* w : v.wheels) w->ground_velocity = v.motion.velocity;
    d.step.reference_point = *car.GetEndPoint(true);
    d.step.car_direction = v.motion.axis_forward;
    d.step.right_axis = v.motion.axis_right;
    d.step.up_axis = v.motion.axis_up;
    d.step.aim_point = d.step.reference_point + S_vector(-10.0f, 0, 30.0f);
    d.step.brake = 0.5f;
    d.ComputeSteering();
    if (rear_wheels) {
      EXPECT_FLOAT_EQ(d.steering, 1.0f);  // full lock into the slide
      EXPECT_EQ(d.step.brake, 0.0f);
    } else {
      EXPECT_LT(d.steering, 0.0f);  // at the aim
      EXPECT_EQ(d.step.brake, 0.5f);
    }
  }
}

TEST_F(DriverYard, CornerSpeedsComeFromTheGripOrTheWaypointSpeedByMode) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  const float mass = car.vehicle.motion.mass;
  const float grip = 20000.0f;
  const float grip_speed = std::sqrt(grip * 20.0f / mass);  // on a 20 m curve
  ASSERT_GT(grip_speed, 12.0f);
  struct Case {
    const char* name;
    uint32_t mode;
    uint8_t all_modes;
    float speed, radius, expected;
  };
  const Case cases[] = {
      {"traffic keeps the waypoint speed", kDriveTraffic, 0, 8.0f, 20.0f, 8.0f},
      {"a chase car the grip", kDriveChase, 0, 8.0f, 20.0f, grip_speed},
      {"a chase car told to keep waypoint speeds", kDriveChase, 1, 8.0f, 20.0f, 8.0f},
      {"a racer without a limit the grip", kDriveRacing, 0, 1000.0f, 20.0f, grip_speed},
      {"a racer a realistic waypoint speed", kDriveRacing, 0, 12.0f, 20.0f, 12.0f},
      {"a tight corner at walking pace", kDriveRacing, 0, 1000.0f, 4.0f, 5.0f},
  };
  for (const Case& c : cases) {
    C_car_driver& d =
        Driver(car, {Waypoint(0, 10, c.speed), Waypoint(0, 20, c.speed), Waypoint(0, 30)}, c.mode);
    d.waypoint_speeds_all_modes = c.all_modes;
    for (S_driver_waypoint& w : d.waypoints) w.curve_radius = c.radius;
    d.step.count = 3;
    d.step.grip_sum = grip;
    d.step.look_ahead_index = 1;
    d.step.aim_vector = S_vector(0, 0, 5);
    d.smoothed_look_ahead = 20.0f;
    d.ComputeCornerSpeed();
    EXPECT_NEAR(d.step.corner_speed, c.expected, 0.001f) << c.name;
  }
}

TEST_F(DriverYard, TrafficDrawsANewSpeedFactorEveryFiveSecondsAndMarksTheNearEnd) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_car_driver& d = Driver(car, {Waypoint(0, 40, 10.0f), Waypoint(0, 45, 10.0f)}, kDriveTraffic);
  EXPECT_EQ(d.near_end, 0);
  float factor = d.random_speed_factor;
  int changes = 0;
  for (int second = 1; second <= 60; ++second) {
    d.Update(1000);
    if (second % 6 == 0) ++changes;  // the clock passes 5000 ms every sixth second
    if (second % 6 != 0) EXPECT_EQ(d.random_speed_factor, factor) << second;
    factor = d.random_speed_factor;
    if (changes > 0) {
      EXPECT_GE(factor, 0.65f);
      EXPECT_LE(factor, 0.9965f);
    }
    EXPECT_FLOAT_EQ(d.target_speed, 10.0f * factor);
  }
  EXPECT_EQ(d.near_end, 1);  // two waypoints: the end is always near
}

TEST_F(DriverYard, AStuckChaseCarBacksOffAndDrivesPastBesideTheBlock) {
  C_car& car = Car(S_vector(0, 0.2f, -30));
  std::vector<S_driver_waypoint> path = {Waypoint(0, 0, 10.0f), Waypoint(0, 30, 10.0f)};
  C_car_driver& d = Driver(car, path, kDriveChase);
  // Pressed against something ahead, standing.
  car.contact.contact_bytes[0] = 1;
  ASSERT_EQ(d.Update(20), 1);
  ASSERT_EQ(d.waypoints.size(), 4u);
  EXPECT_TRUE(d.state_flags & kDriverReversingToPoint);
  EXPECT_TRUE(d.secondary_flags & kDriverRecoveryPoints);
  const S_vector back = d.waypoints[0].Point(), side = d.waypoints[1].Point();
  EXPECT_LT(back.z, -30.0f - 2.0f - 3.0f);      // behind the rear
  EXPECT_NEAR(std::fabs(side.x), 3.0f, 0.01f);  // beside the front
  EXPECT_NEAR(side.y, 0.3f, 0.05f);             // on the ground
  EXPECT_EQ(d.waypoints[0].created[0], 1);

  // It reverses to the back point, then drives forward through the side
  // point; both go out of the path again.
  float least_z = car.vehicle.motion.position.z;
  int i = 0;
  for (; i < 1500 && d.waypoints.size() != 2; ++i) {
    Frame(d, car);
    least_z = std::min(least_z, car.vehicle.motion.position.z);
  }
  EXPECT_EQ(d.waypoints.size(), 2u);
  EXPECT_LT(least_z, -31.0f);
  EXPECT_FALSE(d.secondary_flags & kDriverRecoveryPoints);
  EXPECT_FALSE(d.state_flags & kDriverReversingToPoint);
  for (int k = 0; k < 300; ++k) Frame(d, car);
  EXPECT_GT(car.vehicle.motion.position.z, -20.0f);  // on its way again
}

TEST_F(DriverYard, ARedLightTheCarHasOvershotIsPassed) {
  int32_t red = 0;
  std::vector<S_driver_waypoint> path = {Waypoint(0, -20), Waypoint(0, -3), Waypoint(0, 30)};
  path[1].traffic_light = &red;
  C_car& car = Car(S_vector(0, 0.2f, 0));  // its front 2 m past the light
  C_car_driver& d = Driver(car, path, kDriveTraffic);
  d.current_index = 1;
  ASSERT_EQ(d.Update(20), 1);
  EXPECT_EQ(d.current_index, 2u);
  EXPECT_GT(car.vehicle.controls.throttle[0], 0.0f);
}

TEST_F(DriverYard, AStuckRacingCarLooksForRoomBesideTheBlockLeftFirst) {
  struct Case {
    const char* name;
    float wall_x0, wall_x1;  // a wall 1 m ahead of the bumper
    int side;                // -1 left, 1 right, 0 none: the car stays
  };
  const Case cases[] = {
      {"narrow block", -1.0f, 1.0f, -1},
      {"open on the right", -8.0f, 1.0f, 1},
      {"blocked on both sides", -8.0f, 8.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    b.WallFacingMinusZ(c.wall_x0, c.wall_x1, 3.1f, 0.0f, 2.0f);
    Load(b.Bytes(5, 10));
    C_car& car = Car(S_vector(0, 0.2f, 0));
    C_car_driver& d = Driver(car, {Waypoint(0, 30, 20.0f), Waypoint(0, 45, 20.0f)}, kDriveRacing);
    car.contact.contact_bytes[2] = 1;  // pressed against the wall
    ASSERT_EQ(d.Update(20), 1);
    EXPECT_FALSE(d.state_flags & kDriverBackingUp);  // it faces its aim
    if (c.side == 0) {
      EXPECT_EQ(d.waypoints.size(), 2u);
      EXPECT_FALSE(d.state_flags & kDriverReversingToPoint);
      // Still stuck next time: still nothing.
      car.contact.contact_bytes[2] = 1;
      d.Update(20);
      EXPECT_EQ(d.waypoints.size(), 2u);
    } else {
      ASSERT_EQ(d.waypoints.size(), 4u);
      EXPECT_NEAR(d.waypoints[1].Point().x, 3.0f * static_cast<float>(c.side), 0.05f);
      EXPECT_TRUE(d.state_flags & kDriverReversingToPoint);
    }
    ReleaseCars();
    mission->active_actors.clear();
    drivers_.clear();
  }
}

}  // namespace car_driver_test
