// The player at the wheel: the binding latch, the engine start and the empty
// tank, gears, the limiter, the horn and raising a weapon from the seat.
#include <gtest/gtest.h>

#include <memory>

#include "game/city/pedestrians.h"
#include "game/framework/profile.h"
#include "game/human/input_mode.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "tests/game/human/human_car_fixture.h"

namespace {

class PlayerDrivingTest : public human_car_test::HumanCarTest {
protected:
  void SetUp() override {
    HumanCarTest::SetUp();
    car = &SeatedCar(S_vector(0, 0.2f, 0));
    car->vehicle.SetFuel(20.0f);
    player = Person<C_player>(S_vector(3, 0, 0));
    mission->player = player;
    player->SitInCar(car, 0);
    ASSERT_EQ(player->car.seat, 0);
  }
  void TearDown() override {
    mission->player = nullptr;
    g_input_mode = 0;
    g_horn_level = 0.0f;
    HumanCarTest::TearDown();
  }
  void Drive() {
    player->HandleInputDriving(20, held, pressed);
    for (float& p : pressed) p = 0.0f;
  }
  C_car* car = nullptr;
  C_player* player = nullptr;
  float held[60] = {};
  float pressed[60] = {};
};

TEST_F(PlayerDrivingTest, AKeyHeldOverARestingAxisDrivesUntilTheAxisMoves) {
  C_vehicle& v = car->vehicle;
  // The joystick throttle rests at 0.2; the latch starts on the first binding.
  struct Step {
    float key, axis;
    float throttle;
  } steps[] = {
      {0.0f, 0.2f, 0.0f},    // the resting axis is ignored
      {1.0f, 0.2f, 1.0f},    // the key drives
      {0.0f, 0.2f, 0.0f},    // released: still latched
      {0.0f, 0.6f, 0.0f},    // 0.4 from where it rested: not yet
      {0.0f, 0.75f, 0.75f},  // beyond 0.5: the axis takes over
      {0.0f, 0.3f, 0.3f},
  };
  for (const Step& s : steps) {
    held[33] = s.key;
    held[34] = s.axis;
    Drive();
    EXPECT_FLOAT_EQ(v.controls.throttle[0], s.throttle) << s.key << " " << s.axis;
    // The throttle is analog only while the axis has it.
    EXPECT_EQ(v.controls.throttle_direct, (player->drive.drive_input_latch & 2u) ? 0 : 1);
  }
  EXPECT_EQ(v.controls.throttle_direct, 1);
  EXPECT_EQ(player->drive.drive_input_latch & 2u, 0u);
  // Steering left on the key latches both directions.
  held[37] = 1.0f;
  Drive();
  EXPECT_NE(player->drive.drive_input_latch & 1u, 0u);
  EXPECT_EQ(v.controls.steer_direct, 0);
}

TEST_F(PlayerDrivingTest, AnEmptyTankIsRemarkedOnOncePerCarAndTheStartIsStillAsked) {
  C_vehicle& v = car->vehicle;
  v.SetEngineOn(false, true);
  v.SetFuel(0.0f);
  held[33] = 1.0f;
  Drive();
  EXPECT_EQ(player->car.no_fuel_car, car);
  EXPECT_EQ(v.sounds.engine_running, 0);
  player->car.no_fuel_car = nullptr;  // another car was remarked on since
  v.SetFuel(10.0f);
  Drive();
  EXPECT_EQ(player->car.no_fuel_car, nullptr) << "fuel: no remark";
}

TEST_F(PlayerDrivingTest, GearsLimiterHornAndGearboxMode) {
  C_vehicle& v = car->vehicle;
  const int32_t gear = v.drive.gear_requested;
  pressed[45] = pressed[47] = 1.0f;  // up and down in one frame
  Drive();
  EXPECT_EQ(v.drive.gear_requested, gear);
  pressed[46] = 1.0f;  // the second binding
  Drive();
  EXPECT_EQ(v.drive.gear_requested, gear + 1);

  pressed[43] = 1.0f;
  Drive();
  EXPECT_FLOAT_EQ(v.controls.speed_limit, 16.5f);
  EXPECT_EQ(player->car.speed_limited, 1);
  EXPECT_NE(g_input_mode & 0x100u, 0u);
  pressed[44] = 1.0f;
  Drive();
  EXPECT_FLOAT_EQ(v.controls.speed_limit, 1000.5f);
  EXPECT_EQ(g_input_mode & 0x100u, 0u);
  // In a race the limiter does nothing.
  g_game->race_manager = std::make_unique<C_race_manager>();
  pressed[43] = 1.0f;
  Drive();
  EXPECT_FLOAT_EQ(v.controls.speed_limit, 1000.5f);
  g_game->race_manager.reset();

  held[50] = 1.0f;
  Drive();
  EXPECT_EQ(v.sounds.horn_on, 1);
  EXPECT_FLOAT_EQ(g_horn_level, 1000.0f);
  held[50] = 0.0f;
  Drive();
  EXPECT_EQ(v.sounds.horn_on, 0);
  EXPECT_EQ(player->drive.horn_on, 0);

  pressed[57] = 1.0f;
  Drive();
  EXPECT_EQ(player->drive.manual_gearbox, 1);
  EXPECT_EQ(v.drive.auto_gearbox, 0);
}

TEST_F(PlayerDrivingTest, FiringARifleFromTheWheelRaisesItInsteadOfShooting) {
  player->weapon.weapon_kind = 2;
  held[12] = 1.0f;
  Drive();
  EXPECT_EQ(player->weapon.weapon_ready, 1);
  EXPECT_EQ(player->use.look_around, 1);
  EXPECT_EQ(player->aim.aim_timer_ms, 300000);
}

TEST_F(PlayerDrivingTest, ALockedDriverStillSeesTheGearAndGaugesAndAPassengerDoesNot) {
  C_vehicle& v = car->vehicle;
  v.drive.gear = 2;
  v.drive.auto_gearbox = 1;
  v.drive.fuel = v.drive.tank_size * 0.5f;
  v.motion.odometer = 1234.0f;
  player->controls_locked = 1;
  g_hud.car_display = S_hud_car_display{};
  player->Update(20);
  EXPECT_FLOAT_EQ(g_hud.car_display.gear_target, 22.0f);
  EXPECT_EQ(g_hud.car_display.automatic, 1);
  EXPECT_NEAR(g_hud.car_display.needles[2].value, 0.5f, 1e-5f) << "the fuel gauge";
  // The odometer shows twice the metres: 2468 reads 246 with the 6 rolling.
  EXPECT_EQ(g_hud.car_display.odometer_set, 1);
  EXPECT_NEAR(g_hud.car_display.odometer_offset[0], 130.0f - (13.0f * 4 + 1.3f * 6), 1e-4f);
  // In the other seat a locked player shows nothing.
  player->car.seat = 1;
  g_hud.car_display = S_hud_car_display{};
  player->Update(20);
  player->car.seat = 0;
  EXPECT_FLOAT_EQ(g_hud.car_display.gear_target, 0.0f);
}

TEST_F(PlayerDrivingTest, TheViewKeyShowsTheBodyAndTheCarKeepsTheHideBodyByte) {
  C_game_camera* camera = mission->GetCamera();
  camera->SetFrame(AddFrame(Y3DFRAME_DUMMY, "view"));
  const int32_t kept_mode = g_profile.Options().car_camera_mode;
  Y3D_frame* body = player->GetFrame();
  // The ride view (23) hides the body; the car views (7 on) show it.
  struct Step {
    int32_t next;
    uint8_t hidden;
  } steps[] = {{23, 1}, {7, 0}};
  car->riders.camera_view = 0;
  for (const Step& s : steps) {
    camera->state.next_mode = s.next;
    player->NextCameraView();
    EXPECT_EQ(camera->state.mode, s.next);
    EXPECT_EQ(car->riders.camera_view, s.hidden) << s.next;
    EXPECT_EQ(car->vehicle.sounds.camera_inside, s.hidden) << s.next;
    EXPECT_EQ(body->IsOn(), s.hidden == 0) << s.next;
  }
  g_profile.Options().car_camera_mode = kept_mode;
  camera->SetFrame(nullptr);
}

TEST_F(PlayerDrivingTest, TheDriveLogNamesEachGearUnderWayAndTheStop) {
  C_vehicle& v = car->vehicle;
  debug_log::Clear();
  struct Step {
    int32_t gear;
    float speed, brake;
  } steps[] = {
      {1, 0.5f, 0.0f},   // creeping: nothing yet
      {1, 2.0f, 0.0f},   // gear 1 under way
      {1, 8.0f, 0.0f},   // the same gear again: no line
      {2, 12.0f, 0.0f},  // gear 2
      {2, 0.02f, 0.0f},  // standing without the brake: no stop
      {2, 0.02f, 1.0f},  // braked to a stop
      {1, 0.0f, 1.0f},   // still standing: no second stop
  };
  for (const Step& s : steps) {
    v.drive.gear = s.gear;
    v.motion.speed = s.speed;
    player->LogDrive(*car, s.brake);
  }
  std::vector<std::string> drive;
  for (const std::string& line : debug_log::Lines())
    if (line.find("LogDrive") != std::string::npos) drive.push_back(line);
  ASSERT_EQ(drive.size(), 3u);
  EXPECT_NE(drive[0].find(" in gear 1 at 7.2 km/h"), std::string::npos) << drive[0];
  EXPECT_NE(drive[1].find(" in gear 2 at 43.2 km/h"), std::string::npos) << drive[1];
  EXPECT_NE(drive[2].find(" braked to a stop from 43.2 km/h, top gear 2"), std::string::npos)
      << drive[2];
  EXPECT_EQ(player->drive.top_gear, 0);
}

}  // namespace
