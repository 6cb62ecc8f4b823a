// The car's save blob on the yard: a car saved mid-drive and loaded again
// drives on along the same path, the car block comes back field by field,
// and a blob of another version or cut short is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/vehicle/car.h"
#include "platform/bytes.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

class CarSave : public vehicle_test::VehicleWorldTest {
protected:
  C_car& Car(const S_vector& pos) {
    C_car& car = PlaceCar(pos);
    car.vehicle.SetSoundsOn(false);
    return car;
  }
  static void Drive(C_car& car, int frames, std::vector<S_vector>* path = nullptr) {
    for (int i = 0; i < frames; ++i) {
      car.vehicle.SetThrottle(1.0f);
      car.vehicle.SetSteering(0.25f);
      car.Update(20);
      car.UpdateLate(20);
      if (path) path->push_back(car.vehicle.motion.position);
    }
  }
  static std::vector<uint8_t> Save(C_car& car) {
    ByteWriter out;
    EXPECT_TRUE(car.SaveToBuffer(out));
    EXPECT_EQ(out.Size(), static_cast<size_t>(car.GetSaveSize()));
    return out.Data();
  }
};

}  // namespace

TEST_F(CarSave, ACarSavedMidDriveAndLoadedAgainDrivesOnTheSamePath) {
  C_car& car = Car(S_vector(0, 0.2f, -30.0f));
  C_vehicle& v = car.vehicle;
  Drive(car, 1);
  v.SetEngineOn(true, true);
  Drive(car, 100);
  ASSERT_GT(v.motion.speed, 2.0f);
  const std::vector<uint8_t> blob = Save(car);

  std::vector<S_vector> first;
  Drive(car, 150, &first);
  ASSERT_GT((first.back() - first.front()).Length(), 20.0f);

  ByteReader in(blob);
  ASSERT_TRUE(car.LoadFromBuffer(in));
  EXPECT_TRUE(in.AtEnd());
  std::vector<S_vector> again;
  Drive(car, 150, &again);
  float worst = 0.0f;
  for (size_t i = 0; i < first.size(); ++i) worst = std::max(worst, (again[i] - first[i]).Length());
  // What the blob leaves out (the last ground elements met, the previous
  // step's revs and speeds) costs a few centimetres over 30 m of curve.
  EXPECT_LT(worst, 0.15f);
}

TEST_F(CarSave, TheCarBlockComesBackAndTheLevelGoesThroughSetLevel) {
  C_car& a = Car(S_vector(0, 0.2f, 0));
  a.traffic.police_suspect = 1;
  a.drive.broken_motor = 1;
  a.drive.broken_motor_phase_length = 250;
  a.drive.broken_motor_phase_time = 40;
  a.damage.tank_hits_left = 3;
  a.damage.tank_hit_count = 7;
  a.traffic.crew_reference = 0x1234;
  a.drive.climb_factor_floor = 1.5f;
  a.damage.burn_timer = 900;
  a.damage.burning = 1;
  a.drive.forced_detail_off = 0x40;
  a.drive.step_cap = 0.02f;
  a.drive.no_scare[1] = 1;
  a.drive.headlights_scripted = 1;
  a.damage.body.body_health = 42.0f;
  a.damage.body.body_armour = 15.0f;
  a.drive.lock_count = 2;
  ASSERT_EQ(a.GetLevel(), -1);  // the test model has no set-up levels
  const std::vector<uint8_t> blob = Save(a);
  ASSERT_GE(blob.size(), kCarBlockSize);
  EXPECT_EQ(blob[blob.size() - kCarBlockSize], 3);  // the block's version

  C_car& b = Car(S_vector(10, 0.2f, 0));
  // The loading car has a level of its own in force.
  S_car_level level;
  b.vehicle.GetSetup(level.setup);
  b.setup.levels.push_back(level);
  ASSERT_TRUE(b.SetLevel(0));
  ByteReader in(blob);
  ASSERT_TRUE(b.LoadFromBuffer(in));
  EXPECT_EQ(in.Pos(), blob.size());
  EXPECT_EQ(b.traffic.police_suspect, 1);
  EXPECT_EQ(b.drive.broken_motor_phase_length, 250u);
  EXPECT_EQ(b.drive.broken_motor_phase_time, 40u);
  EXPECT_EQ(b.damage.tank_hits_left, 3);
  EXPECT_EQ(b.damage.tank_hit_count, 7);
  EXPECT_EQ(b.traffic.crew_reference, 0x1234u);
  EXPECT_EQ(b.drive.climb_factor_floor, 1.5f);
  EXPECT_EQ(b.damage.burn_timer, 900);
  EXPECT_EQ(b.damage.burning, 1);
  EXPECT_EQ(b.drive.forced_detail_off, 0x40u);
  EXPECT_EQ(b.drive.step_cap, 0.02f);
  EXPECT_EQ(b.drive.no_scare[1], 1);
  EXPECT_EQ(b.drive.headlights_scripted, 1);
  EXPECT_EQ(b.damage.body, a.damage.body);
  EXPECT_EQ(b.drive.lock_count, 2);
  EXPECT_EQ(b.GetLevel(), 0);  // -1 is refused: the car keeps its level
  EXPECT_EQ(b.vehicle.model->GetPos(), a.vehicle.model->GetPos());
}

TEST_F(CarSave, ABlockOfAnotherVersionOrCutShortIsRefused) {
  C_car& a = Car(S_vector(0, 0.2f, 0));
  const std::vector<uint8_t> blob = Save(a);
  const size_t block = blob.size() - kCarBlockSize;
  C_car& b = Car(S_vector(10, 0.2f, 0));

  std::vector<uint8_t> old = blob;
  old[block] = 2;
  ByteReader in(old);
  EXPECT_FALSE(b.LoadFromBuffer(in));

  for (size_t cut : {blob.size() - 1, block + 1, block - 1, size_t{20}, size_t{5}}) {
    const std::vector<uint8_t> shorter(blob.begin(), blob.begin() + static_cast<ptrdiff_t>(cut));
    ByteReader r(shorter);
    EXPECT_FALSE(b.LoadFromBuffer(r)) << cut;
  }
}
