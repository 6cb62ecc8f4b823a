// The player's car drives the five force-feedback effects: the service
// without a device keeps what it is sent, so the test reads the values back
// from the effects (weight, pull, jolt, road, engine in creation order).
#include <gtest/gtest.h>

#include "game/human/human.h"
#include "game/presentation/force_feedback.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "tests/game/vehicle/vehicle_world_fixture.h"

namespace {

class CarFeedback : public vehicle_test::VehicleWorldTest {
protected:
  void SetUp() override {
    VehicleWorldTest::SetUp();
    base_ = g_game->force_feedback.next_id;
    CreateCarForceFeedback();
    SetCarForceFeedbackGains(1.0f, 0.8f, 1.0f, 1.0f, 1.0f);
    ResetCarForceFeedbackMemory();
  }
  void TearDown() override {
    if (car_) car_->seating.seats[0].occupant = nullptr;
    if (driver_) driver_->Release();
    ReleaseCarForceFeedback();
    VehicleWorldTest::TearDown();
  }
  // A car the player drives, its wheels loaded to half the car's weight,
  // standing on surface 7 (roughness 1).
  C_car& Car() {
    car_ = &PlaceCar(S_vector(0, 0.2f, 0));
    driver_ = new C_human;
    car_->seating.seats[0].occupant = driver_;
    car_->drive.player_driving = 1;
    C_vehicle& v = car_->vehicle;
    v.controls.steer_direct = 1;
    const float share = v.motion.mass * v.motion.gravity * 1.1f * 0.5f / 4.0f;
    for (S_vehicle_wheel* w : v.wheels) {
      w->set1_grip2_high = 1.0f;
      w->spring_force = share;
      w->surface = 7;
    }
    Step(301, S_vector(0, 0, 0));  // every timer runs out: everything is sent
    return *car_;
  }
  // One update of dt ms at that speed along the car's heading.
  void Step(uint32_t dt, const S_vector& velocity) {
    car_->vehicle.motion.velocity = velocity;
    car_->vehicle.motion.speed = velocity.Length();
    car_->UpdateForceFeedback(dt);
  }
  C_ff_effect* Effect(int n) { return g_game->force_feedback.Find(base_ + n); }
  const C_ff_condition* Condition(int n) { return static_cast<C_ff_condition*>(Effect(n)); }
  const C_ff_periodic* Periodic(int n) { return static_cast<C_ff_periodic*>(Effect(n)); }

  int32_t base_ = 0;
  C_car* car_ = nullptr;
  C_human* driver_ = nullptr;
};

}  // namespace

TEST_F(CarFeedback, TheFiveEffectsAreMadeAsTheTableSays) {
  ASSERT_NE(Effect(4), nullptr);
  const int kinds[] = {10, 7, 2, 3, 3};
  const int priorities[] = {10, 300, 201, 200, 0};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(Effect(n)->kind, kinds[n]) << n;
    EXPECT_EQ(Effect(n)->priority, priorities[n]) << n;
  }
  EXPECT_EQ(Effect(2)->duration, 300000);
  EXPECT_EQ(Periodic(2)->period, 90000);
  EXPECT_EQ(Periodic(3)->period, 100000);
  EXPECT_EQ(Periodic(4)->period, 140000);
  EXPECT_EQ(Effect(3)->gain, 0.0f);
  ReleaseCarForceFeedback();
  EXPECT_EQ(Effect(0), nullptr);
}

TEST_F(CarFeedback, TheWeightFadesWithSpeedToItsFloor) {
  Car();
  // At a standstill: the conditions gain x the load.
  EXPECT_NEAR(Condition(0)->axes[0].positive_coefficient, 0.8f * 0.5f, 1e-5f);
  EXPECT_EQ(Condition(0)->axes[1].positive_coefficient, 0.0f);
  struct Case {
    float speed;
    float factor;
  };
  const Case cases[] = {{3.0f, 0.5f}, {6.0f, 0.034f}, {20.0f, 0.034f}, {0.0f, 1.0f}};
  for (const Case& c : cases) {
    Step(231, S_vector(0, 0, c.speed));
    EXPECT_NEAR(Condition(0)->axes[0].positive_coefficient, 0.8f * 0.5f * c.factor, 1e-5f)
        << c.speed;
  }
}

TEST_F(CarFeedback, AJoltNeedsMoreThan2MsOfChangeInOneFrame) {
  Car();
  const float before = Effect(2)->gain;
  Step(20, S_vector(0, 0, 2.0f));  // j = 0.4: no jolt
  EXPECT_EQ(Effect(2)->gain, before);
  Step(20, S_vector(0, 0, 4.5f));  // j = 0.5
  EXPECT_NEAR(Effect(2)->gain, 0.5f, 1e-5f);
}

TEST_F(CarFeedback, RoadAndEnginePeriodsFollowSpeedAndRevs) {
  C_car& car = Car();
  C_vehicle& v = car.vehicle;
  v.sounds.engine_running = 1;
  struct Case {
    float speed;
    float revs;  // share of the maximum
    int32_t road_period;
    float road_gain;
    int32_t engine_period;
  };
  const Case cases[] = {
      {3.0f, 0.0f, 200000, 0.0f, 140000},
      {24.0f, 1.0f, 60000, 0.5f, 20000},
      {40.0f, 0.5f, 60000, 0.5f, 80000},
  };
  for (const Case& c : cases) {
    v.drive.engine_revs = c.revs * v.drive.max_revs;
    Step(301, S_vector(0, 0, c.speed));
    EXPECT_EQ(Periodic(3)->period, c.road_period) << c.speed;
    EXPECT_NEAR(Effect(3)->gain, c.road_gain, 1e-5f) << c.speed;
    EXPECT_EQ(Periodic(4)->period, c.engine_period) << c.speed;
    EXPECT_NEAR(Effect(4)->gain, 0.4f, 1e-5f) << c.speed;
  }
}

TEST_F(CarFeedback, NothingIsSentWithoutDirectSteeringOrAPlayerAtTheWheel) {
  C_car& car = Car();
  const float weight = Condition(0)->axes[0].positive_coefficient;
  ASSERT_GT(weight, 0.0f);
  for (S_vehicle_wheel* w : car.vehicle.wheels) w->spring_force = 0.0f;  // no load: no weight
  car.vehicle.controls.steer_direct = 0;
  Step(231, S_vector(0, 0, 0));
  EXPECT_EQ(Condition(0)->axes[0].positive_coefficient, weight);
  car.vehicle.controls.steer_direct = 1;
  car.drive.player_driving = 0;
  Step(231, S_vector(0, 0, 0));
  EXPECT_EQ(Condition(0)->axes[0].positive_coefficient, weight);
  car.drive.player_driving = 1;
  Step(231, S_vector(0, 0, 0));
  EXPECT_EQ(Condition(0)->axes[0].positive_coefficient, 0.0f);
  // Only the frames that drove the effects count (no device here: none starts).
  debug_log::Clear();
  ReleaseCarForceFeedback();
  EXPECT_TRUE(debug_log::Contains(
      "ReleaseCarForceFeedback: the driving effects freed after 2 frames at the wheel, 0 starts"));
}
