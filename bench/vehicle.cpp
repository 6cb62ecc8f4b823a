// The per-frame cost of the vehicle's drive train: 64 awake cars with the
// engine running, each stepped by a 33 ms frame under changing throttle,
// so the gearbox, the automatic clutch and launch control all take turns.
// The sub-steps run only the engine until the body is integrated.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/vehicle/vehicle.h"

namespace {

constexpr int kCars = 64;

// The built-in saloon's drive train in simulation units.
void FillDriveTrain(C_vehicle& v) {
  S_vehicle_drive_state& d = v.drive;
  d.idle_revs = 550.0f / 60.0f;
  d.max_revs = 4600.0f / 60.0f;
  d.plateau_start_revs = 2800.0f / 60.0f;
  d.plateau_end_revs = 3200.0f / 60.0f;
  d.power_revs = 4200.0f / 60.0f;
  d.torque_idle = 80.0f;
  d.torque_peak = 240.0f;
  d.torque_power = 236.0f;
  d.torque_at_max_revs = 160.0f;
  d.engine_braking = 100.0f;
  d.engine_inertia = 0.24f;
  const float f = d.idle_revs / d.max_revs * d.engine_braking;
  d.idle_throttle = f / (f + d.torque_idle);
  d.clutch_capacity = 340.0f;
  d.clutch_release_rate = 4.0f;
  d.clutch_engage_rate = 1.0f / 0.6f;
  d.launch_revs = d.idle_revs;
  d.launch_band_low = d.idle_revs;
  d.launch_band_high = d.plateau_start_revs;
  d.gear_count = 4;
  const float ratios[] = {14.0f, 14.0f, 14.0f, 9.8f, 6.5f, 4.5f};
  for (int i = 0; i < 6; ++i) d.gear_ratio[i] = ratios[i];
  for (int g = 1; g <= 4; ++g) {
    d.upshift_revs[g + 1] = d.idle_revs + (d.max_revs - d.idle_revs) * 0.75f;
    d.downshift_revs[g + 1] = g == 1 ? 0.0f : d.idle_revs + (d.max_revs - d.idle_revs) * 0.2f;
  }
  d.drive_wheel_radius = 0.33f;
  d.drive_wheel_circumference = 6.28318501f * 0.33f;
  d.tank_size = 50.0f;
  d.fuel_use = 0.001f;
  d.auto_gearbox = 1;
  d.drive_contact = 1;
  d.wheel_load_torque = 2000.0f;
  v.motion.mass = 1400.0f;
  v.motion.gravity = 10.0f;
  v.SetSoundsOn(false);
  v.SetFuel(50.0f);
  v.SetEngineOn(true, true);
  v.controls.driver_present = 1;
  v.motion.state_flags = kVehicleAwake;
}

void BM_DriveTrainStep(benchmark::State& state) {
  std::vector<std::unique_ptr<C_vehicle>> cars;
  for (int i = 0; i < kCars; ++i) {
    cars.push_back(std::make_unique<C_vehicle>());
    FillDriveTrain(*cars.back());
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kCars; ++i) {
      C_vehicle& v = *cars[static_cast<size_t>(i)];
      // A wheel speed that follows the engine, and a throttle that comes and goes.
      v.motion.speed = v.drive.engine_revs * v.drive.drive_wheel_circumference /
                       v.drive.gear_ratio[v.drive.gear + 1];
      v.SetThrottle(((frame + i) / 30) % 2 ? 0.9f : 0.0f);
      v.SetBrake(((frame + i) / 45) % 3 == 0 ? 0.6f : 0.0f);
      v.Step(33);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_DriveTrainStep);

}  // namespace
