// The car's frame on the yard: the special driving modes of the update, the
// late update's detail bits, burning, resting and sleeping, the seats with
// their use areas, and a drive through the gears to a stop.
#include <gtest/gtest.h>

#include <cmath>

#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_light.h"
#include "platform/y3d_sector.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"
#include "tests/support/hit_recorder.h"

namespace {

// The minimal car with a second seat entry and seat marks for both.
std::vector<fixtures::S_car_part> TwoSeatParts() {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"dummy", "SEAT1", "", {0.4f, 0.7f, -0.1f}});
  parts.push_back({"dummy", "SM0", "", {-0.4f, 0.5f, -0.1f}});
  parts.push_back({"dummy", "SM1", "", {0.4f, 0.5f, -0.1f}});
  return parts;
}

class CarFrame : public vehicle_test::VehicleWorldTest {
protected:
  void TearDown() override {
    ReleaseCars();
    for (C_human* h : humans_) h->Release();
    VehicleWorldTest::TearDown();
  }
  C_car& Car(const S_vector& pos, const std::vector<fixtures::S_car_part>& parts = TwoSeatParts()) {
    C_car& car = PlaceCar(pos, nullptr, parts);
    car.vehicle.SetSoundsOn(false);
    return car;
  }
  C_human* Human() {
    humans_.push_back(new C_human);
    return humans_.back();
  }
  static void Frame(C_car& car, int32_t dt = 20) {
    car.Update(dt);
    car.UpdateLate(dt);
  }
  bool Listed(const S_use_area& area) const {
    for (const S_use_area* a : mission->use_areas.Areas())
      if (a == &area) return true;
    return false;
  }
  std::vector<C_human*> humans_;
};

using fixtures::HitRecorder;

}  // namespace

TEST_F(CarFrame, LongFramesCountAs83MsAndAFreshCarWithoutDriverDoesNotRoll) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  car.Update(200);
  EXPECT_FLOAT_EQ(car.drive.time_scale, 0.415f);
  EXPECT_EQ(g_current_car, &car);  // torn-off parts go to the car last updated
  car.Update(40);
  EXPECT_FLOAT_EQ(car.drive.time_scale, 1.0f);

  car.vehicle.motion.velocity = S_vector(0, 0, 5);
  car.vehicle.motion.speed = 5.0f;
  car.UpdateLate(20);
  EXPECT_EQ(car.vehicle.motion.velocity, S_vector(0, 0, 0));
  EXPECT_EQ(car.vehicle.motion.speed, 0.0f);
  EXPECT_EQ(car.drive.freshly_initialised, 0);
  EXPECT_EQ(car.GetMode(), kModeIdle);  // resting: the vehicle's next change wakes it
  car.OnModeChange();                   // as the mission's tick calls it
  car.vehicle.NotifyChange();
  EXPECT_EQ(car.GetMode(), kModeActive);
  car.OnModeChange();
  EXPECT_EQ(car.vehicle.hooks.on_change, nullptr);

  // A car that ends leaves no current car behind.
  car.GameDone();
  EXPECT_EQ(g_current_car, nullptr);
  car.GameInit();
}

TEST_F(CarFrame, ADestroyedMotorBrakesFrom4MsUntilBelow1Ms) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  car.drive.motor_destroyed = 1;
  struct Case {
    float speed;
    uint8_t braking;
  };
  const Case cases[] = {{3.9f, 0}, {4.1f, 1}, {2.0f, 1}, {1.1f, 1}, {0.9f, 0}, {2.0f, 0}};
  for (const Case& c : cases) {
    car.vehicle.motion.speed = c.speed;
    car.Update(20);
    EXPECT_EQ(car.drive.destroyed_motor_brake, c.braking) << c.speed;
  }
}

TEST_F(CarFrame, ABurningCarExplodesLaterOnlyWhileItsActorLives) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  car.drive.freshly_initialised = 0;
  car.vehicle.damage.engine_health = 0.0f;
  car.UpdateLate(20);
  ASSERT_EQ(car.damage.burning, 1);
  EXPECT_GE(car.damage.burn_limit, 10000);
  EXPECT_LT(car.damage.burn_limit, 16000);
  EXPECT_EQ(car.damage.burn_timer, 20);
  EXPECT_EQ(car.GetMode(), kModeActive);  // a burning car does not rest

  car.dead = 1;
  car.damage.burn_timer = 50000;
  car.UpdateLate(20);
  EXPECT_EQ(car.damage.burn_timer, 50000);  // the timer stands: no explosion
  car.dead = 0;
  g_car_explosion_block = 1;
  car.UpdateLate(20);
  EXPECT_EQ(car.damage.burn_timer, 50000);
  g_car_explosion_block = 0;
}

TEST_F(CarFrame, DetailBitsFollowTheCameraDistance) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  Y3D_frame* cam = Y3DNewFrame(Y3DFRAME_CAMERA);
  cam->LinkTo(scene->GetPrimarySector());
  mission->GetCamera()->SetFrame(cam);
  car.in_current_sector = 1;
  struct Case {
    float distance;
    uint32_t bits;  // of 0x3FF7
  };
  const Case cases[] = {
      {9.0f, 0xC008 | 0x4 | 0x1 | 0x2 | 0x40 | 0x300 | 0x80 | 0x800},
      {19.0f, 0xC008 | 0x4 | 0x1 | 0x40 | 0x300 | 0x80 | 0x800},
      {24.0f, 0xC008 | 0x4 | 0x1 | 0x40 | 0x300 | 0x80},
      {49.0f, 0xC008 | 0x1 | 0x40 | 0x300 | 0x80},
      {79.0f, 0xC008 | 0x40 | 0x300 | 0x80},
      {99.0f, 0xC008 | 0x300 | 0x80},
      {149.0f, 0xC008 | 0x80},
      {151.0f, 0xC008},
  };
  for (const Case& c : cases) {
    SetFramePos(cam, car.GetPos() + S_vector(c.distance, 0, 0));
    cam->Update();
    car.drive.age = 5000;  // old enough to lose bit 0x400
    car.UpdateLate(20);
    EXPECT_EQ(car.vehicle.features & 0xBBCFu, c.bits & 0xBBCFu) << c.distance;
  }
  mission->GetCamera()->SetFrame(nullptr);
  cam->LinkTo(nullptr);
  cam->Release();
}

TEST_F(CarFrame, AnIdleParkedCarSleepsUnlessItsHazardsBlink) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  v.SetEngineOn(false, true);
  v.motion.state_flags &= ~kVehicleAwake;
  car.drive.freshly_initialised = 0;
  v.lights.light_word |= kLightIndicatorLeft | kLightIndicatorRight;
  EXPECT_EQ(v.StepLate(20), 1);
  v.lights.light_word &= ~(kLightIndicatorLeft | kLightIndicatorRight);
  car.UpdateLate(20);
  EXPECT_EQ(car.GetMode(), kModeIdle);

  // Falling out of the world parks the car for good, traffic cars aside.
  car.SetMode(kModeActive);
  v.motion.velocity = S_vector(0, -90.0f, 0);
  car.traffic.traffic_car = 1;
  car.UpdateLate(20);
  EXPECT_EQ(car.GetMode(), kModeActive);
  car.traffic.traffic_car = 0;
  v.motion.velocity = S_vector(0, -90.0f, 0);
  car.UpdateLate(20);
  EXPECT_EQ(car.GetMode(), kModeHeld);
  car.OnModeChange();
  EXPECT_EQ(car.seating.registered_areas, 0u);
  EXPECT_EQ(car.sounds_allowed, 0);
  car.UnlockMode();
}

TEST_F(CarFrame, SeatsOfferTheirAreasAndTheSlideOverOnlyWhileTheFrontIsFree) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  ASSERT_EQ(car.GetSeatCount(), 2);
  S_car_seat& s0 = car.seating.seats[0];
  S_car_seat& s1 = car.seating.seats[1];
  ASSERT_TRUE(s0.exists && s1.exists);
  EXPECT_EQ(car.seating.registered_areas, 3u);
  EXPECT_TRUE(Listed(s0.get_in_area));
  EXPECT_TRUE(Listed(s1.get_in_area));
  EXPECT_TRUE(Listed(s1.slide_area));
  EXPECT_FALSE(Listed(s0.slide_area));
  EXPECT_EQ(s0.get_in_area.payload.words[1], kUseFrontSeatFree);
  EXPECT_EQ(s1.slide_area.payload.words[1], kUseSlideOver);
  EXPECT_EQ(s1.slide_area.payload.area, &s1.slide_area);
  EXPECT_EQ(car.FindSeatOf(&s1.slide_area), 1);
  EXPECT_EQ(car.FindSeatOf(nullptr), -1);
  // Left door just beyond the body's left side, right door just inside its
  // right side, half a metre above the seat.
  const S_vector& size = car.vehicle.GetBoxSize(false);
  const S_vector& off = car.vehicle.GetBoxOffset(false);
  EXPECT_FLOAT_EQ(s0.get_in_area.pos.x, -off.x - 0.05f);
  EXPECT_FLOAT_EQ(s1.get_in_area.pos.x, size.x - off.x - 0.05f);
  EXPECT_FLOAT_EQ(s0.get_in_area.pos.y, car.vehicle.loads.seats[0].position.y + 0.5f);
  EXPECT_TRUE(car.IsSeatFlagClear(0));
  EXPECT_FALSE(car.IsSeatFlagClear(1));
  EXPECT_TRUE(car.IsSeatFlagClear(2));

  C_human* a = Human();
  C_human* b = Human();
  EXPECT_FALSE(car.SetSeatOccupant(a, 2, 80.0f));
  EXPECT_FALSE(car.SetSeatOccupant(a, -1, 80.0f));
  ASSERT_TRUE(car.SetSeatOccupant(a, 1, 80.0f));
  EXPECT_FALSE(car.SetSeatOccupant(b, 1, 80.0f));  // taken
  EXPECT_FALSE(Listed(s1.slide_area));
  EXPECT_EQ(s1.get_in_area.payload.words[1], kUseSeatTaken);
  ASSERT_TRUE(car.SetSeatOccupant(b, 0, 80.0f));
  EXPECT_EQ(car.vehicle.controls.driver_present, 1);
  // Seat 1 vacated with seat 0 taken: no slide-over yet.
  ASSERT_TRUE(car.SetSeatOccupant(nullptr, 1, 0.0f));
  EXPECT_FALSE(Listed(s1.slide_area));
  EXPECT_EQ(s1.get_in_area.payload.words[1], kUseFrontSeatFree);

  car.vehicle.sounds.horn_on = 1;
  car.drive.forced_steering = 1;
  ASSERT_TRUE(car.SetSeatOccupant(nullptr, 0, 0.0f));
  EXPECT_EQ(car.vehicle.sounds.horn_on, 0);
  EXPECT_EQ(car.drive.forced_steering, 0);
  EXPECT_EQ(car.vehicle.controls.driver_present, 0);
  EXPECT_TRUE(Listed(s1.slide_area));
  EXPECT_EQ(car.GetSeatOccupant(0), nullptr);

  // The player at the wheel: sub-steps of 28 ms instead of 42 ms, and the
  // ground and body queries no longer skip the others' flag.
  C_human* player = Human();
  mission->player = player;
  ASSERT_TRUE(car.SetSeatOccupant(player, 0, 80.0f));
  EXPECT_EQ(car.drive.player_driving, 1);
  car.UpdateLate(20);
  EXPECT_FLOAT_EQ(car.vehicle.motion.max_step, 0.028f);
  EXPECT_EQ(car.vehicle.wheel_state.ray_query_skip, 0u);
  ASSERT_TRUE(car.SetSeatOccupant(nullptr, 0, 0.0f));
  EXPECT_EQ(car.drive.player_driving, 0);
  car.UpdateLate(20);
  EXPECT_FLOAT_EQ(car.vehicle.motion.max_step, 0.042f);
  EXPECT_EQ(car.vehicle.collisions.sphere_query_skip, 0x80000u);
  mission->player = nullptr;
}

TEST_F(CarFrame, AreasGoAbove03MsAndDisabledSeatsLoseThemAtTheNextLateUpdate) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  S_car_seat& s0 = car.seating.seats[0];
  S_car_seat& s1 = car.seating.seats[1];
  C_vehicle& v = car.vehicle;
  // Standing on its wheels: a car that does not offers no areas at all.
  const uint8_t down[4] = {1, 1, 1, 1};
  car.SetWheelFlags(down, 4);
  v.motion.speed = 0.4f;
  car.UpdateSeatAreas();
  EXPECT_EQ(car.seating.registered_areas, 0u);
  EXPECT_FALSE(Listed(s0.get_in_area));
  EXPECT_FALSE(Listed(s1.slide_area));
  v.motion.speed = 0.3f;
  car.UpdateSeatAreas();
  EXPECT_EQ(car.seating.registered_areas, 3u);
  EXPECT_TRUE(Listed(s0.get_in_area));
  EXPECT_TRUE(Listed(s1.slide_area));

  car.drive.freshly_initialised = 0;
  v.motion.speed = 0.0f;
  car.SetDoorDisabled(0, false);
  EXPECT_TRUE(Listed(s0.get_in_area));  // not at once
  EXPECT_EQ(v.motion.keep_awake, 1);
  car.UpdateLate(20);
  EXPECT_FALSE(Listed(s0.get_in_area));
  EXPECT_EQ(car.seating.registered_areas, 2u);
  car.SetDoorDisabled(0, true);
  car.UpdateLate(20);
  EXPECT_TRUE(Listed(s0.get_in_area));

  car.EnableUse(true);
  EXPECT_EQ(car.seating.registered_areas, 0u);
  EXPECT_FALSE(Listed(s1.get_in_area));
  car.UpdateSeatAreas();
  EXPECT_FALSE(Listed(s1.get_in_area));
  car.EnableUse(false);
  car.UpdateSeatAreas();
  EXPECT_TRUE(Listed(s1.get_in_area));
  car.GameDone();
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  car.GameInit();
}

TEST_F(CarFrame, FullThrottleRunsThroughTheGearsAndTheBrakeStopsTheCar) {
  const float kDriveStartZ = 0.0f;  // 50 m of yard ahead
  C_car& car = Car(S_vector(0, 0.2f, kDriveStartZ));
  C_vehicle& v = car.vehicle;
  ASSERT_TRUE(car.SetSeatOccupant(Human(), 0, 80.0f));
  v.SetEngineOn(true, true);
  ASSERT_EQ(v.drive.auto_gearbox, 1);
  v.motion.odometer = 0.0f;  // a fresh car's reading is too large for centimetres
  const float start_odometer = v.motion.odometer;
  int32_t top_gear = v.drive.gear;
  float top_speed = 0.0f;
  for (int i = 0; i < 600 && top_gear < 3; ++i) {
    v.SetThrottle(1.0f);
    v.SetBrake(0.0f);
    Frame(car);
    ASSERT_LT(v.drive.engine_revs * 60.0f, v.drive.max_revs * 60.0f + 1.0f);
    ASSERT_GE(v.drive.gear, top_gear);  // never back down at full throttle
    top_gear = v.drive.gear;
    top_speed = std::max(top_speed, v.motion.speed);
  }
  EXPECT_EQ(top_gear, 3);
  EXPECT_GT(top_speed, 10.0f);
  int frames = 0;
  // Held on, the brake of the automatic gearbox would start reversing at a
  // standstill: it is let go once the car is down to a walking pace.
  for (; frames < 600 && v.motion.speed > 0.1f; ++frames) {
    v.SetThrottle(0.0f);
    v.SetBrake(1.0f);
    Frame(car);
  }
  EXPECT_LT(frames, 600);  // stopped on the yard
  EXPECT_LT(v.motion.speed, 0.1f);
  EXPECT_NEAR(v.motion.odometer - start_odometer, v.motion.position.z - kDriveStartZ, 0.5f);
  EXPECT_EQ(car.GetMode(), kModeActive);  // a driver keeps it active
}

TEST_F(CarFrame, TheLateStepRefilesTheBodyCountsReverseDrivingAndPicksALowGearFromRest) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  S_vehicle_motion_state& m = v.motion;
  ASSERT_EQ(v.placement.volumes_registered, 1);
  // Moved by the step: the volume follows the body while it is awake.
  m.state_flags |= kVehicleAwake;
  m.position = S_vector(1, 0.2f, 2);
  EXPECT_EQ(v.StepLate(0), 1);  // 0 ms counts as 1
  EXPECT_EQ(v.placement.main_volume.centre, m.position);
  m.state_flags &= ~kVehicleAwake;
  m.position = S_vector(3, 0.2f, 2);
  v.StepLate(20);
  EXPECT_EQ(v.placement.main_volume.centre, S_vector(1, 0.2f, 2));

  // Ten metres backwards count down.
  m.odometer = 100.0f;
  const float before = m.odometer;
  m.velocity_dir = S_vector(0, 0, -1);
  v.wheels[0]->roll_dir = S_vector(0, 0, 1);
  m.step_distance = 10.0f;
  v.StepLate(20);
  EXPECT_FLOAT_EQ(m.odometer, before - 10.0f);
  m.step_distance = 0.0f;

  // Standing on the brake with some throttle in gear 3, slower than gear 2's
  // downshift point: gear 1.
  v.SetEngineOn(true, true);
  v.drive.auto_gearbox = 1;
  v.drive.drive_contact = 1;
  v.drive.gear = v.drive.gear_requested = 3;
  v.controls.brake = 0.95f;
  v.drive.throttle_used[0] = 0.5f;
  m.speed = 0.1f;
  v.StepLate(20);
  EXPECT_EQ(v.drive.gear_requested, 1);
}

TEST_F(CarFrame, RoadBumpsAreAtLeastHalfTheirHeight) {
  S_vehicle_wheel w;
  w.bump_a_min = 1.0f;
  w.bump_a_max = 2.0f;
  w.bump_b_min = 0.5f;
  w.bump_b_max = 0.6f;
  w.bump_height = 0.1f;
  for (int i = 0; i < 300; ++i) {
    w.bump_distance = w.bump_period_a + w.bump_period_b + 0.01f;
    DrawRoadBump(w, true);
    ASSERT_GE(std::fabs(w.bump_level), 0.05f - 1e-7f);
    ASSERT_LE(std::fabs(w.bump_level), 0.1f + 1e-7f);
    ASSERT_GE(w.bump_period_a, 1.0f);
    ASSERT_LE(w.bump_period_b, 0.6f);
  }
  // A drawn height of exactly 0 becomes the lower bump.
  unsigned seed = 1;
  for (;; ++seed) {
    GameSrand(seed);
    GameRand();
    GameRand();
    if (GameRand() % 200 == 100) break;
  }
  GameSrand(seed);
  w.bump_distance = w.bump_period_a + w.bump_period_b + 0.01f;
  DrawRoadBump(w, true);
  EXPECT_FLOAT_EQ(w.bump_level, -0.05f);
  // Inside the period the raised part lifts the wheel.
  w.bump_distance = w.bump_period_a + 0.01f;
  w.bump_offset = 0.0f;
  DrawRoadBump(w, true);
  EXPECT_FLOAT_EQ(w.bump_offset, -0.05f);
}

TEST_F(CarFrame, SwervesHoldsAndSeatDamageAreCarriedOutByTheFrame) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  // A traffic car asked to swerve while slower than 0.2 m/s only steers.
  car.traffic.traffic_car = 1;
  car.drive.swerve_request = 1;
  v.controls.brake = 0.0f;
  v.motion.speed = 0.1f;
  car.Update(20);
  EXPECT_EQ(v.controls.brake, 0.0f);
  car.UpdateLate(20);
  EXPECT_EQ(car.drive.swerve_request, 0);

  // The hold raises the use count for as long as it runs.
  const int32_t uses = v.controls.freeze_count;
  car.seating.hold_timer = 30;
  car.Update(20);
  EXPECT_EQ(v.controls.freeze_count, uses + 1);
  EXPECT_EQ(car.seating.hold_active, 1);
  car.Update(20);
  EXPECT_EQ(v.controls.freeze_count, uses + 1);
  car.Update(20);
  EXPECT_EQ(v.controls.freeze_count, uses);
  EXPECT_EQ(car.seating.hold_active, 0);

  // Damage waiting on a seat goes to its occupant; an empty seat's is dropped.
  ASSERT_TRUE(car.SetSeatOccupant(Human(), 1, 70.0f));
  car.seating.seats[0].pending_damage = 5.0f;
  car.seating.seats[1].pending_damage = 3.0f;
  car.UpdateLate(20);
  EXPECT_EQ(car.damage.passenger_damage, 3.0f);
  EXPECT_EQ(car.seating.seats[0].pending_damage, 0.0f);
  EXPECT_EQ(car.seating.seats[1].pending_damage, 0.0f);
}

TEST_F(CarFrame, ATunnelSwitchesTheHeadlightsOnWhileTheEngineRuns) {
  auto* tunnel = static_cast<Y3D_sector*>(AddFrame(Y3DFRAME_SECTOR, "sector tunelmnh"));
  tunnel->box.min = S_vector(-5, -5, -5);
  tunnel->box.max = S_vector(5, 5, 5);
  SetFramePos(tunnel, S_vector(30, 0, 30));
  tunnel->Update();
  C_car& car = Car(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  car.drive.freshly_initialised = 0;
  car.in_current_sector = 1;
  v.controls.driver_present = 1;
  v.SetEngineOn(true, true);
  car.UpdateLate(20);
  EXPECT_EQ(car.drive.in_tunnel, 0);
  EXPECT_EQ(v.lights.light_word & kLightMain, 0u);  // a day mission

  v.motion.com_world = S_vector(30, 0.5f, 30);
  car.UpdateLate(20);
  ASSERT_EQ(v.model->GetParent(), tunnel);
  EXPECT_EQ(car.drive.in_tunnel, 1);
  EXPECT_EQ(v.lights.light_word & kLightMain, kLightMain);
  EXPECT_EQ(v.lights.light_word & kLightModeMask, kLightModeMask);
  car.UpdateLate(20);  // the lights stay on inside
  EXPECT_EQ(v.lights.light_word & kLightMain, kLightMain);

  v.motion.com_world = S_vector(0, 0.5f, 0);
  car.UpdateLate(20);
  EXPECT_EQ(car.drive.in_tunnel, 0);
  EXPECT_EQ(v.lights.light_word & kLightModeMask, 0u);
  car.UpdateLate(20);  // the headlamps follow the day again from the next frame
  EXPECT_EQ(v.lights.light_word & kLightMain, 0u);
}

TEST_F(CarFrame, DeadlyGroundTakesEveryHitPointOfThePlayerAndEnemiesAboard) {
  C_car& car = Car(S_vector(0, 0.2f, 0));
  auto* driver = new HitRecorder;
  auto* rider = new HitRecorder;
  humans_.push_back(driver);
  humans_.push_back(rider);
  driver->type = kActorEnemy;
  driver->live[1] = 42.0f;
  rider->live[1] = 30.0f;  // a plain person: the ground spares it
  ASSERT_TRUE(car.SetSeatOccupant(driver, 0, 80.0f));
  ASSERT_TRUE(car.SetSeatOccupant(rider, 1, 70.0f));
  car.UpdateLate(20);
  EXPECT_TRUE(driver->hits.empty());  // ordinary ground

  struct Case {
    int32_t surface;
    int32_t type;
    float health;
    size_t hits;
  };
  const Case cases[] = {
      {40, kActorEnemy, 42.0f, 1}, {31, kActorPlayer, 7.5f, 1}, {30, kActorEnemy, 42.0f, 0}};
  for (const Case& c : cases) {
    driver->hits.clear();
    driver->type = c.type;
    driver->live[1] = c.health;
    car.vehicle.wheels.back()->surface = c.surface;
    car.UpdateLate(20);
    ASSERT_EQ(driver->hits.size(), c.hits) << c.surface;
    if (c.hits) {
      EXPECT_EQ(driver->hits[0].kind, 5);
      EXPECT_FLOAT_EQ(driver->hits[0].amount, c.health + 1.0f);
      EXPECT_EQ(driver->hits[0].part, 5);
    }
    EXPECT_TRUE(rider->hits.empty());
    car.vehicle.wheels.back()->surface = 0;
  }
  car.SetSeatOccupant(nullptr, 0, 0.0f);
  car.SetSeatOccupant(nullptr, 1, 0.0f);
}
