// The driving inputs of a bound vehicle with the built-in set-up: gear
// requests, the pedals and their ramps, steering and clutch shaping, the
// engine switch, the small setters, doors, projectors and settling.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/sound_file.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

class VehicleControls : public vehicle_test::VehicleTest {
protected:
  // The minimal car with a full tank, sounds off, its engine running at idle.
  C_vehicle& Running() {
    C_vehicle& v = Bind(fixtures::MinimalCarParts());
    v.SetSoundsOn(false);
    v.SetFuel(50.0f);
    v.SetEngineOn(true, true);
    v.drive.engine_revs = v.drive.idle_revs;
    return v;
  }
};

int g_changes = 0;
void CountChange(void*) { ++g_changes; }

}  // namespace

TEST_F(VehicleControls, GearRequestsAreCheckedAgainstRangeRevsAndTheGearbox) {
  C_vehicle& v = Running();
  S_vehicle_drive_state& d = v.drive;
  ASSERT_EQ(d.gear_count, 4);

  // The request in force: accepted, the shift timer kept.
  d.shift_timer = 0.5f;
  EXPECT_TRUE(v.SetGear(1));
  EXPECT_EQ(d.shift_timer, 0.5f);
  EXPECT_EQ(d.clutch_state, kClutchAutomatic);
  EXPECT_FALSE(v.SetGear(-2));
  EXPECT_FALSE(v.SetGear(5));

  // From 4 at revs that gear 2 would carry past the maximum.
  d.gear = d.gear_requested = 4;
  d.engine_revs = d.max_revs * d.gear_ratio[5] / d.gear_ratio[3] + 1.0f;
  EXPECT_FALSE(v.SetGear(2));
  EXPECT_EQ(d.gear_requested, 4);
  EXPECT_EQ(d.shift_timer, 0.5f);
  EXPECT_TRUE(v.SetGear(3));
  EXPECT_TRUE(v.SetGear(-1));  // reverse is never an over-rev
  EXPECT_EQ(d.gear_requested, -1);
  EXPECT_EQ(d.gear, 4);  // engaged only when the clutch has released
  EXPECT_EQ(d.shift_timer, 0.0f);
  EXPECT_EQ(d.clutch_state, kClutchAutomatic | kClutchReleasing);

  // A destroyed gearbox swallows requests while damage counts.
  v.damage.gearbox_health = 0.0f;
  d.engine_revs = d.idle_revs;
  EXPECT_TRUE(v.SetGear(2));
  EXPECT_EQ(d.gear_requested, -1);
  v.features &= ~kFeatureDamage;
  EXPECT_TRUE(v.SetGear(2));
  EXPECT_EQ(d.gear_requested, 2);
}

TEST_F(VehicleControls, InReverseTheAutomaticGearboxSwapsThePedals) {
  C_vehicle& v = Running();
  S_vehicle_control_state& c = v.controls;
  v.drive.gear = -1;
  c.brake_direct = 1;
  c.throttle[0] = 0.2f;
  EXPECT_TRUE(v.SetThrottle(0.7f));
  EXPECT_FLOAT_EQ(c.brake, 0.7f);
  EXPECT_FLOAT_EQ(c.throttle[0], 0.2f);
  c.brake = 0.0f;
  EXPECT_TRUE(v.SetBrake(0.7f));
  EXPECT_FLOAT_EQ(c.throttle[0], 0.7f);
  EXPECT_EQ(c.brake, 0.0f);
  v.SetEngineOn(false, true);
  EXPECT_TRUE(v.SetBrake(0.7f));
  EXPECT_EQ(c.throttle[0], 0.0f);

  // A manual gearbox keeps them; braking clears the throttle.
  v.drive.auto_gearbox = 0;
  v.SetEngineOn(true, true);
  EXPECT_TRUE(v.SetThrottle(0.7f));
  EXPECT_FLOAT_EQ(c.throttle[0], 0.7f);
  EXPECT_TRUE(v.SetBrake(0.4f));
  EXPECT_FLOAT_EQ(c.brake, 0.4f);
  EXPECT_EQ(c.throttle[0], 0.0f);
  EXPECT_FALSE(v.SetThrottle(1.01f));
  EXPECT_FALSE(v.SetBrake(-0.01f));
}

TEST_F(VehicleControls, HeldPedalsRampUpAtTheCallRate) {
  C_vehicle& v = Running();
  S_vehicle_control_state& c = v.controls;
  c.brake_ramp_time = 0.5f;
  c.ramp_step = 0.05f;
  for (int call = 1; call <= 10; ++call) {
    v.SetBrake(1.0f);
    if (call < 10) {
      EXPECT_LT(c.brake, 0.99f) << call;
    }
  }
  EXPECT_FLOAT_EQ(c.brake, 1.0f);
  v.SetBrake(1.0f);  // held past the ramp: stays full
  EXPECT_FLOAT_EQ(c.brake, 1.0f);
  v.SetBrake(0.5f);
  EXPECT_FLOAT_EQ(c.brake, 0.5f);

  c.ramp_step = 0.35f;  // the handbrake's ramp is 0.7 s
  v.SetHandbrake(true);
  EXPECT_FLOAT_EQ(c.handbrake, 0.5f * c.handbrake_max);
  v.SetHandbrake(true);
  v.SetHandbrake(true);
  EXPECT_FLOAT_EQ(c.handbrake, c.handbrake_max);
  v.SetHandbrake(false);
  EXPECT_EQ(c.handbrake, 0.0f);
  EXPECT_EQ(c.handbrake_held, 0.0f);
}

TEST_F(VehicleControls, SteeringAndClutchAreShapedOnlyWhenDirect) {
  C_vehicle& v = Running();
  S_vehicle_control_state& c = v.controls;
  c.steer_max = 0.6f;
  struct Case {
    uint8_t direct;
    float k, x, share;
  };
  const Case cases[] = {
      {1, 0.5f, 1.0f, 1.0f},     {1, 0.5f, 0.5f, 0.375f},  {0, 0.5f, 0.5f, 0.5f},
      {1, 0.5f, -0.5f, -0.375f}, {1, 0.5f, -1.0f, -1.0f},  {1, 0.0f, 0.5f, 0.25f},
      {1, 1.0f, 0.5f, 0.5f},     {1, 0.0f, -0.5f, -0.25f}, {1, 0.5f, 0.0f, 0.0f},
  };
  for (const Case& t : cases) {
    c.steer_direct = t.direct;
    ASSERT_TRUE(v.SetSteeringLinearity(t.k));
    ASSERT_TRUE(v.SetSteering(t.x));
    EXPECT_FLOAT_EQ(c.steer_target, t.share * 0.6f) << t.x << " k " << t.k;
  }
  EXPECT_FALSE(v.SetSteering(1.01f));
  EXPECT_FALSE(v.SetSteeringLinearity(1.01f));
  EXPECT_FALSE(v.SetSteeringLinearity(-0.01f));
  EXPECT_FLOAT_EQ(c.steer_linearity, 0.5f);

  c.clutch_direct = 1;
  ASSERT_TRUE(v.SetClutch(0.5f));
  EXPECT_FLOAT_EQ(c.clutch_target, 0.375f);
  c.clutch_direct = 0;
  ASSERT_TRUE(v.SetClutch(0.5f));
  EXPECT_FLOAT_EQ(c.clutch_target, 0.5f);
  EXPECT_FALSE(v.SetClutch(1.5f));
}

TEST_F(VehicleControls, SmallSettersStoreTheirValuesOrRefuse) {
  C_vehicle& v = Running();
  v.SetSpeedLimit(30.0f);
  EXPECT_FLOAT_EQ(v.controls.speed_limit, 30.5f);
  v.SetSpeedLimit(0.0f);
  EXPECT_EQ(v.controls.speed_limit, 0.0f);
  v.SetSpeedLimit(-2.0f);
  EXPECT_EQ(v.controls.speed_limit, -2.0f);

  EXPECT_FALSE(v.SetMaxStep(4));
  EXPECT_FALSE(v.SetMaxStep(51));
  EXPECT_FLOAT_EQ(v.motion.max_step, 0.028f);
  EXPECT_TRUE(v.SetMaxStep(5));
  EXPECT_FLOAT_EQ(v.motion.max_step, 0.005f);
  EXPECT_TRUE(v.SetMaxStep(50));
  EXPECT_FLOAT_EQ(v.motion.max_step, 0.05f);

  v.SetFuel(1000.0f);
  EXPECT_EQ(v.drive.fuel, v.drive.tank_size);
  v.SetFuel(-1.0f);  // no lower bound
  EXPECT_EQ(v.drive.fuel, -1.0f);

  v.drive.engine_revs = 20.0f;
  EXPECT_FLOAT_EQ(v.GetEngineRpm(), 1200.0f);
  v.SetEngineOn(false, true);
  EXPECT_EQ(v.GetEngineRpm(), 0.0f);

  S_car_setup copy;
  EXPECT_FALSE(v.GetSetup(nullptr));
  EXPECT_TRUE(v.GetSetup(&copy));
  EXPECT_TRUE(copy == v.setup);

  v.ChangeUseCount(true);
  v.ChangeUseCount(true);
  v.ChangeUseCount(false);
  EXPECT_TRUE(v.IsFrozen());
  v.ChangeUseCount(false);
  EXPECT_FALSE(v.IsFrozen());
}

TEST_F(VehicleControls, TheEngineStartsOnlyWithFuelAndASoundEngine) {
  C_vehicle& v = Bind(fixtures::MinimalCarParts());
  v.SetSoundsOn(false);
  S_vehicle_sound_state& s = v.sounds;
  struct Case {
    float fuel, health;
    bool runs;
  };
  const Case cases[] = {
      {0.02f, 100.0f, false}, {0.021f, 100.0f, true}, {50.0f, 0.0f, false}, {50.0f, 1.0f, true}};
  for (const Case& c : cases) {
    v.SetEngineOn(false, true);
    v.SetFuel(c.fuel);
    v.damage.engine_health = c.health;
    v.controls.throttle[0] = 0.5f;
    EXPECT_TRUE(v.SetEngineOn(true, false));
    EXPECT_EQ(s.engine_running, c.runs ? 1 : 0) << c.fuel << " " << c.health;
    EXPECT_EQ(s.ignition_on, c.runs ? 1 : 0);
  }
  // The stop sequence clears the throttle and a pending stall.
  s.stall_request = 1;
  v.SetEngineOn(false, false);
  EXPECT_EQ(s.engine_running, 0);
  EXPECT_EQ(s.stall_request, 0);
  EXPECT_EQ(v.controls.throttle[0], 0.0f);
  // Immediate switches need nothing.
  v.SetFuel(0.0f);
  v.SetEngineOn(true, true);
  EXPECT_EQ(s.engine_running, 1);
  EXPECT_EQ(s.sound_fade_time, 0.0f);
  v.SetEngineOn(false, true);
  EXPECT_EQ(s.engine_running + s.ignition_on, 0);
  EXPECT_EQ(s.sound_fade_time, 5000.0f);
}

TEST_F(VehicleControls, WithSoundsTheEngineRunsFromTheStartersLast300Ms) {
  // Rows 0 (starter), 1 (stop) and 2 (failed start): sounds of 1000 ms.
  Write("row.wav", WriteWavBytes(1000, 1, std::vector<int16_t>(1000, 0)));
  C_vehicle& v = Bind(fixtures::MinimalCarParts());
  Y3D_sound* rows[3];
  for (int r = 0; r < 3; ++r) {
    rows[r] = static_cast<Y3D_sound*>(Y3DNewFrame(Y3DFRAME_SOUND));
    ASSERT_EQ(rows[r]->Open("row.wav", 0, nullptr, nullptr), Y3D_OK);
    ASSERT_EQ(rows[r]->GetLength(), 1000u);
    v.sounds.sounds[r] = rows[r];
  }
  S_vehicle_sound_state& s = v.sounds;
  v.SetFuel(0.0f);
  v.SetEngineOn(true, false);
  EXPECT_TRUE(rows[2]->IsPlaying());  // refused: no fuel
  EXPECT_EQ(s.ignition_on, 0);

  v.SetFuel(50.0f);
  v.SetEngineOn(true, false);
  EXPECT_TRUE(rows[0]->IsPlaying());
  EXPECT_EQ(s.ignition_on, 1);
  EXPECT_EQ(s.engine_running, 0);
  rows[0]->SetPosition(650);  // 350 ms left: the step keeps waiting
  v.Step(10);
  EXPECT_EQ(s.engine_running, 0);
  rows[0]->SetPosition(700);
  v.Step(10);
  EXPECT_EQ(s.engine_running, 1);

  v.SetEngineOn(false, false);
  EXPECT_FALSE(rows[0]->IsPlaying());
  EXPECT_TRUE(rows[1]->IsPlaying());
  EXPECT_EQ(s.ignition_on + s.engine_running, 0);
  v.SetEngineOn(true, false);  // dropped while the stop sound plays
  EXPECT_EQ(s.ignition_on, 0);
  v.SetSoundsOn(false);  // stops every row
  EXPECT_FALSE(rows[1]->IsPlaying());
  for (int r = 0; r < 3; ++r) {
    v.sounds.sounds[r] = nullptr;
    rows[r]->Release();
  }
}

TEST_F(VehicleControls, DoorsAndProjectorsAreReachedBySeatAndKind) {
  WriteLampTextures();
  C_vehicle& v = Bind(fixtures::TestCarParts());
  ASSERT_GE(v.GetDoorCount(), 2);
  S_vehicle_door& door = *v.loads.seats[0].door;
  v.SetDoorMaxAngle(0, 1.2f);
  EXPECT_EQ(door.max_angle, 1.2f);
  door.swing_speed = 1.0f;
  EXPECT_EQ(v.SetDoorSpeed(0, 3.0f), 1.0f);
  EXPECT_EQ(v.SetDoorSpeed(0, 2.0f), 3.0f);
  EXPECT_EQ(v.SetDoorSpeed(9, 2.0f), 0.0f);  // no such seat

  g_changes = 0;
  v.SetChangeHook(CountChange);
  v.SetDoorOpen(0, 0.5f, false);
  EXPECT_FLOAT_EQ(door.target_angle, 0.6f);
  EXPECT_EQ(door.angle, 0.0f);
  EXPECT_TRUE(door.flags & kDoorMoving);
  EXPECT_EQ(g_changes, 1);
  v.SetDoorOpen(0, 1.0f, true);
  EXPECT_FLOAT_EQ(door.angle, 1.2f);
  EXPECT_EQ(v.sounds.sounds_on, 1);  // held off only for the placing update
  EXPECT_EQ(g_changes, 1);

  // Kind 7 (the headlamp projectors) only.
  std::vector<S_vector> before;
  for (const S_vehicle_light& lamp : v.lights.lights)
    before.push_back(lamp.projector ? lamp.projector->scale : S_vector(0, 0, 0));
  v.SetProjector(0x800000, S_vector(15.0f, 15.0f, 15.0f));
  int scaled = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const S_vehicle_light& lamp = v.lights.lights[i];
    if (!lamp.projector) continue;
    SCOPED_TRACE(lamp.kind);
    if (lamp.kind == 7) {
      EXPECT_EQ(lamp.projector->scale, S_vector(15.0f, 15.0f, 15.0f));
      ++scaled;
    } else {
      EXPECT_EQ(lamp.projector->scale, before[i]);
    }
  }
  EXPECT_EQ(scaled, 2);
}

TEST_F(VehicleControls, SettlingRunsForTheWallClockTimeAndStopsTheCar) {
  ManualClock clock(1000, 1);  // each read moves the clock by 1 ms
  SetClock(&clock);
  C_vehicle& v = Running();
  g_changes = 0;
  v.SetChangeHook(CountChange);
  v.motion.velocity = S_vector(1.0f, 2.0f, 3.0f);
  v.motion.spin = S_vector(0.1f, 0.0f, 0.0f);
  v.motion.state_flags = kVehicleAirborne;
  v.drive.engine_revs = 0.0f;

  // No time: no step, but the late step and the stop still run.
  EXPECT_FALSE(v.Settle(0));
  EXPECT_EQ(v.drive.engine_revs, 0.0f);
  EXPECT_EQ(v.motion.velocity, S_vector(0, 0, 0));
  EXPECT_EQ(v.motion.spin, S_vector(0, 0, 0));
  EXPECT_EQ(v.motion.speed, 0.0f);
  EXPECT_EQ(g_changes, 2);
  EXPECT_EQ(v.motion.keep_awake, 0);  // cleared by the late step
  EXPECT_EQ(v.features, kFeaturesDefault);
  EXPECT_EQ(v.motion.state_flags, kVehicleAirborne);

  // 20 ms of clock: steps of 83 ms run the engine up from standstill.
  const float fuel = v.drive.fuel;
  EXPECT_FALSE(v.Settle(20));
  EXPECT_GT(v.drive.engine_revs, 0.0f);
  EXPECT_LT(v.drive.fuel, fuel);
  EXPECT_EQ(v.features, kFeaturesDefault);
  EXPECT_EQ(v.motion.state_flags, kVehicleAirborne);
  EXPECT_EQ(g_changes, 4);

  EXPECT_TRUE(debug_log::Contains("C_vehicle::Settle(testcar): 19 steps in 20 ms, time up"));

  // A clock that stands still cannot hold the game: the steps are capped.
  clock.SetReadStep(0);
  EXPECT_FALSE(v.Settle(20));
  EXPECT_TRUE(debug_log::Contains("C_vehicle::Settle(testcar): 120 steps in 20 ms, time up"));
  SetClock(nullptr);
}
