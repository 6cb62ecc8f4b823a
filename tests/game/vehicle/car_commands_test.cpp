// The car's placement commands on the yard: a repair sets it upright on the
// ground and restarts it, SetSpeed restarts it moving or standing, Reset
// takes it out of the world and AfterPlacement brings it back. The queries:
// damage ratios, usability, wheel flags and the ground rectangle.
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

TEST_F(CarCommands, TheDamageRatioFollowsTheEnergyDisplayKind) {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0), nullptr, parts);
  S_vehicle_damage_state& d = car.vehicle.damage;
  d.gearbox_health = 0.5f * d.gearbox_max_health;
  d.engine_health = 0.25f * d.engine_max_health;
  car.damage.body.body_health = 0.75f * car.damage.body.body_max_health;
  struct {
    int32_t kind;
    float ratio;
  } const cases[] = {{0, 0.5f}, {1, 0.25f}, {2, 0.75f}, {3, 1.0f}, {7, 1.0f}, {-1, 1.0f}};
  for (const auto& c : cases) {
    car.SetShowEnergy(c.kind);
    EXPECT_FLOAT_EQ(car.GetDamage(), c.ratio) << c.kind;
  }
  // Kind 3 reads the last body part.
  S_deform_part body, other;
  body.kind = kPartBody;
  body.max_health = 50.0f;
  body.health = 10.0f;
  other.kind = kPartDoor;
  other.max_health = 50.0f;
  other.health = 40.0f;
  d.deform_parts = {other, body, other};
  car.SetShowEnergy(3);
  EXPECT_FLOAT_EQ(car.GetDamage(), 0.2f);
  car.dead = 1;
  EXPECT_EQ(car.GetDamage(), 0.0f);
  car.dead = 0;
  d.deform_parts.clear();
}

TEST_F(CarCommands, UsabilityTestsOnlyWhatItIsAskedAndWheelFlagsCopyTheGroundBit) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  C_vehicle& v = car.vehicle;
  ASSERT_EQ(v.wheels.size(), 4u);
  // Wheels 0 and 2 (the left side) on the ground.
  const uint8_t left[4] = {1, 0, 1, 0};
  car.SetWheelFlags(left, 4);
  uint8_t read[6] = {9, 9, 9, 9, 9, 9};
  car.GetWheelFlags(read, 6);  // only as many as the car has
  EXPECT_EQ(std::vector<uint8_t>(read, read + 6), (std::vector<uint8_t>{1, 0, 1, 0, 9, 9}));
  v.motion.speed = 1.5f;
  EXPECT_TRUE(car.IsUsable(kUsableStanding));  // moving: the wheel count is not asked
  v.motion.speed = 0.5f;
  EXPECT_FALSE(car.IsUsable(kUsableStanding));
  EXPECT_FALSE(car.IsUsable(kUsableBothSides));
  EXPECT_TRUE(car.IsUsable(0));
  const uint8_t three[4] = {1, 1, 1, 0};
  car.SetWheelFlags(three, 4);
  EXPECT_TRUE(car.IsUsable(kUsableStanding | kUsableBothSides));
  // A lost wheel on the ground counts for no side.
  v.wheels[1]->flags |= kWheelLost;
  EXPECT_FALSE(car.IsUsable(kUsableBothSides));
  EXPECT_FALSE(car.IsUsable(kUsableIntact));
  v.wheels[1]->flags &= ~kWheelLost;
  struct {
    const char* what;
    void (*spoil)(C_car&);
  } const faults[] = {
      {"engine", [](C_car& c) { c.vehicle.damage.engine_health = 0.0f; }},
      {"gearbox", [](C_car& c) { c.vehicle.damage.gearbox_health = -1.0f; }},
      {"fuel", [](C_car& c) { c.vehicle.drive.fuel = 0.0f; }},
      {"dead", [](C_car& c) { c.dead = 1; }},
      {"forced steering", [](C_car& c) { c.drive.forced_steering = 1; }},
  };
  for (const auto& f : faults) {
    C_car& other = PlaceCar(S_vector(10, 0.2f, 0));
    EXPECT_TRUE(other.IsUsable(kUsableIntact)) << f.what;
    f.spoil(other);
    EXPECT_FALSE(other.IsUsable(kUsableIntact)) << f.what;
  }
}

TEST_F(CarCommands, TheCornersAreTheBodyFootprintGrownByTheMargin) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  const S_vector& a = car.vehicle.GetBoxSize(true);
  const S_vector& b = car.vehicle.GetBoxOffset(true);
  S_vector c[4];
  car.GetCorners(0.5f, c);
  const float y = fixtures::kCarFrontPoint.y;
  EXPECT_TRUE(VecNear(c[0], S_vector(-(0.5f + b.x), y, a.z - b.z + 0.5f)));
  EXPECT_TRUE(VecNear(c[3], S_vector(a.x - b.x + 0.5f, y, -(0.5f + b.z))));
  // Width and length of the box, each grown by twice the margin.
  EXPECT_NEAR(c[1].x - c[0].x, a.x + 1.0f, 1e-5f);
  EXPECT_NEAR(c[0].z - c[2].z, a.z + 1.0f, 1e-5f);
  // The reference points in the world follow the body.
  SetFramePos(car.vehicle.model, S_vector(3, 0.2f, 0));
  car.vehicle.model->Update();
  EXPECT_TRUE(VecNear(car.GetInvMatrix(true)->GetPos(), S_vector(-3, -0.2f, 0)));
  EXPECT_TRUE(VecNear(*car.GetEndPoint(true), fixtures::kCarFrontPoint + S_vector(3, 0.2f, 0)));
  EXPECT_TRUE(VecNear(*car.GetEndPoint(false), fixtures::kCarRearPoint + S_vector(3, 0.2f, 0)));
}

}  // namespace

namespace {

TEST_F(CarCommands, APointAheadIsWithinTwoMetresOfThePathAndInReach) {
  C_car& car = PlaceCar(S_vector(0, 0.2f, 0));
  car.vehicle.SyncToFrame(0);
  car.vehicle.AfterPlacement();
  const float y = fixtures::kCarFrontPoint.y + 0.2f;
  struct {
    S_vector point;
    float distance;
    bool ahead;
  } const cases[] = {
      {{0, y, 7}, 10.0f, true},      {{1.9f, y, 7}, 10.0f, true},      {{2.1f, y, 7}, 10.0f, false},
      {{0, y, 12.5f}, 10.0f, false}, {{0, y + 4.5f, 4}, 10.0f, false}, {{0, y, -7}, 10.0f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(car.IsPointAhead(c.point, c.distance) == &car, c.ahead)
        << c.point.x << " " << c.point.y << " " << c.point.z;

  // For people on foot the reach is 1.8 s of the speed, and a car whose
  // wheels are all down on road surfaces is no danger.
  S_vehicle_motion_state& m = car.vehicle.motion;
  m.speed = 5.0f;
  m.velocity = m.axis_forward * 5.0f;
  for (S_vehicle_wheel* w : car.vehicle.wheels) {
    w->flags |= kWheelTouching;
    w->surface = 0;  // the yard, no road
  }
  EXPECT_EQ(car.IsPointAhead(S_vector(0, y, 10.5f), 0.0f), &car);
  EXPECT_EQ(car.IsPointAhead(S_vector(0, y, 11.5f), 0.0f), nullptr);
  car.contact.ahead_test_state = 0;  // a new frame
  for (S_vehicle_wheel* w : car.vehicle.wheels) w->surface = w == car.vehicle.wheels[0] ? 10 : 1;
  EXPECT_EQ(car.IsPointAhead(S_vector(0, y, 10.5f), 0.0f), nullptr);
  EXPECT_EQ(car.IsPointAhead(S_vector(0, y, 10.5f), 20.0f), &car);
}

}  // namespace
