// The vehicle's controls: the driving inputs every driver sets (player, AI
// driver, traffic, racing, scripts) and the small state operations. They
// validate and store; the step consumes the values once per frame.
#include "game/vehicle/vehicle.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/debug_print.h"

namespace {

// A held pedal's share: the held time grows by the last step's length per
// call, up to the ramp time, so the pedal reaches full effect after being
// held for the ramp time at the caller's call rate.
float RampedPedal(float& held, float ramp_time, float ramp_step, float value) {
  held += ramp_step;
  if (held > ramp_time) held = ramp_time;
  return held / ramp_time * value;
}

}  // namespace

bool C_vehicle::SetGear(int32_t g) {
  S_vehicle_drive_state& d = drive;
  if (g < -1 || g > d.gear_count) return false;
  if (g == d.gear_requested) return true;
  // A destroyed gearbox swallows requests.
  if ((features & kFeatureDamage) && damage.gearbox_health <= 0.0f) return true;
  if (g != -1 && d.gear_ratio[g + 1] / d.gear_ratio[d.gear + 1] * d.engine_revs > d.max_revs)
    return false;
  d.shift_timer = 0.0f;
  if (d.clutch_state & kClutchAutomatic) {
    d.clutch_state &= ~kClutchEngaging;
    d.clutch_state |= kClutchReleasing;
  }
  d.gear_requested = g;
  return true;
}

bool C_vehicle::SetThrottle(float v, bool) {
  S_vehicle_control_state& c = controls;
  if (v < 0.0f || v > 1.0f) return false;
  c.throttle[1] = 0.0f;
  if (drive.auto_gearbox && drive.gear == -1) {
    // In reverse the throttle pedal brakes.
    c.brake = c.brake_direct ? v : RampedPedal(c.brake_held, c.brake_ramp_time, c.ramp_step, v);
    motion.state_flags &= ~kVehicleBrakeHold;
  } else {
    c.throttle[0] = sounds.engine_running ? v : 0.0f;
  }
  return true;
}

bool C_vehicle::SetBrake(float v) {
  S_vehicle_control_state& c = controls;
  if (v < 0.0f || v > 1.0f) return false;
  if (drive.auto_gearbox && drive.gear == -1) {
    // In reverse the brake pedal drives.
    c.throttle[0] = c.throttle[1] = 0.0f;
    if (sounds.engine_running) c.throttle[0] = v;
    return true;
  }
  if (c.brake_direct)
    c.brake = v;
  else
    c.brake = v > 0.0f ? RampedPedal(c.brake_held, c.brake_ramp_time, c.ramp_step, v) : 0.0f;
  if (v > 0.0f) c.throttle[0] = c.throttle[1] = 0.0f;
  if (drive.auto_gearbox) motion.state_flags &= ~kVehicleBrakeHold;
  return true;
}

bool C_vehicle::SetClutch(float x) {
  S_vehicle_control_state& c = controls;
  if (x < 0.0f || x > 1.0f) return false;
  c.clutch_target = c.clutch_direct ? x * (x + (1.0f - x) * c.clutch_linearity) : x;
  return true;
}

bool C_vehicle::SetSteering(float x) {
  S_vehicle_control_state& c = controls;
  if (x < -1.0f || x > 1.0f) return false;
  float s = x;
  if (c.steer_direct) {
    const float k = c.steer_linearity;
    s = x > 0.0f ? x * (x + (1.0f - x) * k) : -x * (x - (x + 1.0f) * k);
  }
  c.steer_target = s * c.steer_max;
  return true;
}

bool C_vehicle::SetSteeringLinearity(float k) {
  if (k < 0.0f || k > 1.0f) return false;
  controls.steer_linearity = k;
  return true;
}

bool C_vehicle::SetEngineOn(bool on, bool immediate) {
  S_vehicle_sound_state& snd = sounds;
  if (immediate) {
    snd.sound_fade_time = 5000.0f;
    snd.stall_request = 0;
    if (on) {
      snd.engine_running = snd.ignition_on = 1;
      snd.sound_fade_time = 0.0f;
    } else {
      snd.engine_running = snd.ignition_on = 0;
    }
    return true;
  }
  if (on == (snd.engine_running != 0)) return true;
  if (on &&
      (drive.fuel <= 0.02f || ((features & kFeatureDamage) && damage.engine_health <= 0.0f))) {
    if (snd.sounds_on) PlayFailedStartSound();
    return true;
  }
  EngineStartStop(on);
  if (!snd.engine_running) {
    controls.throttle[0] = controls.throttle[1] = 0.0f;
    snd.stall_request = 0;
  }
  return true;
}

bool C_vehicle::SetHandbrake(bool on) {
  S_vehicle_control_state& c = controls;
  if (on) {
    c.handbrake =
        RampedPedal(c.handbrake_held, c.handbrake_ramp_time, c.ramp_step, c.handbrake_max);
  } else {
    c.handbrake = 0.0f;
    c.handbrake_held = 0.0f;
  }
  return true;
}

bool C_vehicle::SetSpeedLimit(float v) {
  controls.speed_limit = v > 0.0f ? v + 0.5f : v;
  return true;
}

bool C_vehicle::SetFuel(float amount) {
  drive.fuel = amount < drive.tank_size ? amount : drive.tank_size;
  return true;
}

bool C_vehicle::SetMaxStep(int32_t ms) {
  if (ms < 5 || ms > 50) return false;
  motion.max_step = static_cast<float>(ms) * 0.001f;
  return true;
}

bool C_vehicle::GetSetup(S_car_setup* out) const {
  if (!out) return false;
  *out = setup;
  return true;
}

float C_vehicle::GetEngineRpm() const {
  return sounds.engine_running ? drive.engine_revs * 60.0f : 0.0f;
}

void C_vehicle::ChangeUseCount(bool up) {
  controls.freeze_count += up ? 1 : -1;
  if (controls.freeze_count > 0)
    motion.state_flags |= kVehicleFrozen;
  else
    motion.state_flags &= ~kVehicleFrozen;
}

// While settling, keep_awake stays set and the collision pass is off, so the
// integrator's rest test never fires: a settle runs its whole time. The rest
// test is still asked, so that an integrator that can find rest ends it early.
// A clock that stands still (or a very fast machine) meets the step cap: ten
// seconds of fall are more than any car needs to land.
constexpr int32_t kSettleMaxSteps = 120;

bool C_vehicle::Settle(uint32_t ms) {
  const uint32_t saved_features = features;
  const uint32_t saved_state = motion.state_flags;
  features = 0x801;  // suspension strips and wheel ground queries only
  motion.keep_awake = 1;
  motion.state_flags = kVehicleAwake;
  bool rested = false;
  int32_t steps = 0;
  const uint32_t start = timeGetTime();
  while (steps < kSettleMaxSteps && timeGetTime() - start < ms) {
    Step(83);
    ++steps;
    if (motion.velocity.y > 1.0f) motion.velocity = S_vector(0, 0, 0);  // no bouncing up
    if (motion.state_flags & kVehicleAtRest) {
      rested = true;
      break;
    }
  }
  motion.state_flags = saved_state;
  StepLate(83);
  motion.spin = S_vector(0, 0, 0);
  NotifyChange();
  motion.velocity = S_vector(0, 0, 0);
  motion.speed = 0.0f;
  NotifyChange();
  features = saved_features;
  dbgPrintf("C_vehicle::Settle(%s): %d steps in %u ms, %s", model_name.c_str(), steps, ms,
            rested ? "at rest" : "time up");
  return rested;
}
