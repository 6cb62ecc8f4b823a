// The vehicle's drive train: the engine's torque curve, the engine speed
// against the clutch, and the once-per-frame step with fuel, the clutch
// pedal, the automatic gearbox, sleep, the automatic clutch with its launch
// control, and the hand-over to the sub-steps. Engine speeds in rev/s.
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/setup_checker.h"

using setup_units::kHalfPi;
using setup_units::kTwoPi;

namespace {

// Reverse is -1, so the table starts with reverse at 0, neutral at 1 and first gear at 2. The
// shift tables use the same offset.
float Ratio(const S_vehicle_drive_state& d, int32_t gear) { return d.gear_ratio[gear + 1]; }

// The engine speed the wheels would give through the engaged gear.
float WheelSideRevs(const C_vehicle& v) {
  const S_vehicle_drive_state& d = v.drive;
  // Speed over circumference gives wheel turns per second. At 10 m/s with a 2 m circumference that
  // is 5, and a ratio of 9.8 makes it 49 rev/s at the engine.
  return v.motion.speed / d.drive_wheel_circumference * Ratio(d, d.gear);
}

// ---- the automatic gearbox (steps 12 to 14) ----

bool GearboxWorks(const C_vehicle& v) {
  // Without the damage feature the gearbox health is ignored.
  return !(v.features & kFeatureDamage) || v.damage.gearbox_health > 0.0f;
}

// The wheels keep up with the engine and no driven wheel spins.
bool UpshiftAllowed(const C_vehicle& v, float w_revs) {
  if (v.drive.engine_revs - w_revs > 3.0f) return false;
  for (const S_vehicle_wheel* w = v.wheel_chain; w; w = w->next)
    if (!(w->flags & kWheelLost) && WheelIsDriven(*w) && (w->flags & kWheelSpinning)) return false;
  return true;
}

// On a climb the next gear must pull the car up the slope at its downshift
// point with full throttle.
bool NextGearClimbs(const C_vehicle& v) {
  const S_vehicle_drive_state& d = v.drive;
  const S_vector& fwd = v.motion.axis_forward;
  // The angle between the nose and its level projection is the slope. ShiftForward calls this only
  // with the nose up and a higher gear left.
  const float slope = fwd.AngleTo(S_vector(fwd.x, 0.0f, fwd.z));
  float torque = 0.0f;
  // The index gear + 2 is the entry for gear + 1, and the factor 60 turns rev/s into the rpm the
  // call expects. If the call refuses the speed, torque stays 0 and the upshift is turned down.
  v.GetWheelTorqueAt(d.downshift_revs[d.gear + 2] * 60.0f, &torque, d.gear + 1, false);
  // Compares the pull at the tyre with the part of the weight that acts along the slope. At mass
  // 1400, gravity 10 and a sine of 0.1 the next gear must give more than 1400.
  return torque / d.drive_wheel_radius > std::sin(slope) * v.motion.mass * v.motion.gravity;
}

// Standing on the brake at idle: held for more than 2 ms, the gear changes.
void StandingShift(C_vehicle& v, float dts, int32_t to_gear) {
  S_vehicle_drive_state& d = v.drive;
  if (!(v.controls.brake > 0.3f && d.engine_revs <= d.idle_revs + 0.01f && v.motion.speed < 1.0f))
    return;
  d.shift_timer += dts;
  if (d.shift_timer > 0.002f) v.SetGear(to_gear);
}

// The tests run as a ladder and the first that applies ends the step: rolling back, upshift,
// downshift, kick-down, then the standing shift into reverse.
void ShiftForward(C_vehicle& v, float dts, float w_revs) {
  S_vehicle_drive_state& d = v.drive;
  const S_vehicle_motion_state& m = v.motion;
  const int32_t g = d.gear;
  const float revs = d.engine_revs;
  // Rolling back: reverse at once, without a clutch ramp.
  if (m.heading_angle > kHalfPi && d.throttle_used[0] < 0.3f &&
      !(m.state_flags & kVehicleDriveBlocked) && m.speed > 1.0f) {
    d.gear = d.gear_requested = -1;
    return;
  }
  if (revs > d.upshift_revs[g + 1] && g < d.gear_count && UpshiftAllowed(v, w_revs)) {
    // Level or downhill needs no climbing test. When the climb is refused the function still
    // returns, so the lower rungs do not run with the engine above its upshift point.
    if (m.axis_forward.y <= 0.0f || NextGearClimbs(v)) v.SetGear(g + 1);
    return;
  }
  if (revs < d.downshift_revs[g + 1] && g > 1 && v.controls.brake < 0.3f) {
    // The lowest gear whose shift band holds the revs it would give.
    for (int32_t k = 1; k < g; ++k) {
      // Road speed stays the same, so revs scale with the ratios. With 14, 9.8, 6.5 and 4.5,
      // fourth gear at 15 rev/s would be 46.7 in first. If first gear's band holds that, the box
      // goes from fourth straight to first.
      const float r = revs * Ratio(d, k) / Ratio(d, g);
      if (r >= d.downshift_revs[k + 1] && r < d.upshift_revs[k + 1]) {
        v.SetGear(k);
        return;
      }
    }
    // No lower gear fits, so the present gear is asked for again.
    v.SetGear(g);
    return;
  }
  if (g > 1) {
    const float up = d.upshift_revs[g], down = d.downshift_revs[g];  // gear g - 1
    // The revs must lie at least a quarter of the lower gear's band below its upshift point: with
    // up at 60 and down at 16 the limit is 49. The throttle must also cross 0.3 in this very step,
    // which is why Step stores throttle_prev only after the gearbox has run.
    if (revs < up - 0.25f * (up - down) && d.throttle_used[0] > 0.3f &&
        v.controls.throttle_prev[0] < 0.3f) {
      v.SetGear(g - 1);  // kick-down
      return;
    }
  }
  StandingShift(v, dts, -1);
}

void ShiftReverse(C_vehicle& v, float dts) {
  S_vehicle_drive_state& d = v.drive;
  const S_vehicle_motion_state& m = v.motion;
  // In reverse, a heading angle under a quarter turn means the car is rolling forwards. As in
  // ShiftForward, the gear is then set directly.
  if (m.heading_angle < kHalfPi && d.throttle_used[0] < 0.3f &&
      !(m.state_flags & (kVehicleAtRest | kVehicleDriveBlocked)) && m.speed > 1.0f) {
    d.gear = d.gear_requested = 1;
    return;
  }
  StandingShift(v, dts, 1);
}

// Runs only with a working gearbox, a running engine and a driver. The clutch must be nearly
// closed or idling, and a bit other than idle or automatic, such as a shift ramp or a launch,
// keeps the box from starting a second shift on top.
void AutoGearbox(C_vehicle& v, float dts) {
  S_vehicle_drive_state& d = v.drive;
  const uint32_t clutch_bits = d.clutch_state;
  if (!GearboxWorks(v) || !v.sounds.engine_running || !d.auto_gearbox ||
      !v.controls.driver_present || (v.motion.state_flags & kVehicleBrakeHold) ||
      !(d.clutch > 0.9f || (clutch_bits & kClutchIdle)) || d.gear == 0 ||
      !(d.drive_contact || d.torque_split) || (clutch_bits & ~(kClutchIdle | kClutchAutomatic)))
    return;
  if (d.gear > 0)
    ShiftForward(v, dts, WheelSideRevs(v));
  else
    ShiftReverse(v, dts);
}

// ---- sleep (steps 19 to 21): only the engine runs ----

// True when the step ends here.
bool Sleep(C_vehicle& v, uint32_t dt, float dts, float drive) {
  S_vehicle_drive_state& d = v.drive;
  S_vehicle_motion_state& m = v.motion;
  const bool throttle =
      d.throttle_used[0] > d.idle_throttle || d.throttle_used[1] > d.idle_throttle;
  // Neutral, throttle or wheelspin wakes the car, and returning false lets Step go on to the full
  // physics in this same step.
  if (d.gear == 0 || (throttle && d.gear != 0) || d.wheelspin) {
    m.state_flags |= kVehicleAwake;
    return false;
  }
  // Step returns before its own copy of this line when the car sleeps, so the previous value is
  // kept here.
  d.engine_revs_prev = d.engine_revs;
  v.UpdateEngineRevs(dts, drive);
  if (d.engine_revs > d.idle_revs) {
    d.clutch_state &= ~kClutchIdle;
    m.state_flags |= kVehicleAwake;  // the physics resumes next step
  } else {
    d.clutch_state &= ~kClutchEngaging;
    // An open clutch passes no friction in UpdateEngineRevs, so the wheels cannot drag an idling
    // engine.
    d.clutch = 0.0f;
    d.clutch_state |= kClutchIdle;
    if (v.sounds.engine_running && m.speed < 0.7f) {
      v.controls.brake = 1.0f;
      // Step clears this flag after its gearbox pass, so the hold blocks the gearbox in the next
      // step and must be set anew here.
      m.state_flags |= kVehicleBrakeHold;
    }
  }
  // The rest timer does not run with a driver on board or once the car has been woken.
  if (v.controls.driver_present || (m.state_flags & kVehicleAwake)) return true;
  m.rest_timer += dt;
  // The timer counts milliseconds. It is not reset on this path, so after a second the at-rest
  // flag, which Step clears at its start, is set again in each sleeping step.
  if (m.rest_timer > 1000) {
    m.state_flags &= ~kVehicleAwake;
    m.state_flags |= kVehicleAtRest;
  }
  return true;
}

// ---- the automatic clutch and launch control (steps 22 to 25) ----

void EndLaunch(S_vehicle_drive_state& d) {
  d.clutch_state &= ~(kClutchLaunching | kClutchLaunchHold);
  // Below 0 means that no engagement has been captured yet; Launch tests for that.
  d.launch_engagement = -1.0f;
}

// The engagement that passes `share` of the drive torque; a clutch that can
// pass nothing limits nothing.
float EngagementFor(const S_vehicle_drive_state& d, float torque, float share) {
  // With ratio 14, capacity 340 and factor 1, full is 4760. A torque of 2380 at a share of 0.5
  // then gives an engagement of 0.25.
  const float full = Ratio(d, d.gear) * d.clutch_capacity * d.drive_factor;
  return full > 0.0f ? torque * share / full : 1.0f;
}

// Sets the clutch directly while the car pulls away, one rung per step. The first step only picks
// the state bits; UpdateEngineRevs does the plain engaging ramp when no launch is on.
void Launch(C_vehicle& v, float drive, float w_revs) {
  S_vehicle_drive_state& d = v.drive;
  const float revs = d.engine_revs;
  if (!(d.clutch_state & kClutchLaunching)) {
    if (revs < d.launch_revs)
      d.clutch_state |= kClutchLaunching;
    else if (!(d.clutch_state & kClutchIdle))
      d.clutch_state |= kClutchEngaging;
    return;
  }
  // The wheels have reached the top of the band, so the launch ends and the ordinary ramp closes
  // the clutch the rest of the way.
  if (w_revs >= d.launch_band_high) {
    EndLaunch(d);
    d.clutch_state |= kClutchEngaging;
    return;
  }
  d.clutch_state &= ~kClutchEngaging;
  if (revs < d.launch_band_high && d.launch_engagement < 0.0f) {
    // The other half of the torque is left to speed the engine up into its band.
    d.clutch = EngagementFor(d, drive, 0.5f);  // half the drive torque
  } else if (revs > d.plateau_end_revs) {
    d.clutch_state &= ~(kClutchLaunching | kClutchLaunchHold);
    d.clutch = 1.0f;
  } else if (d.launch_engagement < 0.0f) {
    d.clutch = std::min(1.0f, EngagementFor(d, drive, 1.0f));
    // Captured once, on the first step with the engine between the band's top and the end of the
    // plateau. The rungs below start from this value.
    d.launch_engagement = d.clutch;
  } else if (d.clutch_state & kClutchLaunchHold) {
    d.clutch = d.launch_engagement;
  } else if (v.motion.speed_prev > v.motion.speed) {
    d.clutch_state |= kClutchLaunchHold;  // the car slows: hold what it has
    // Clearing the value makes a later step capture a fresh one, which the hold rung above then
    // keeps.
    d.launch_engagement = -1.0f;
  } else if (w_revs > d.launch_band_low) {
    const float e = d.launch_engagement;
    // Blends from the captured engagement to 1 as the wheels cross the band. With e at 0.4, a band
    // from 10 to 50 and the wheels at 30, the clutch is 0.4 + 0.6 * 0.5 = 0.7.
    d.clutch = e + (1.0f - e) * (1.0f - (d.launch_band_high - w_revs) /
                                            (d.launch_band_high - d.launch_band_low));
  } else {
    d.clutch = d.launch_engagement;
  }
  // A dragging engine ends the launch on every rung, so the clutch never
  // takes a negative engagement.
  if (drive < 0.0f) {
    EndLaunch(d);
    d.clutch = 1.0f;
  }
  // The pedal is an upper limit: a driver who presses it further than the launch allows takes
  // over.
  if (v.controls.clutch_pedal < d.clutch) {
    EndLaunch(d);
    d.clutch = v.controls.clutch_pedal;
  }
}

// Chooses the clutch state for the coming physics. Most of the work is in the bits:
// UpdateEngineRevs reads them to ramp the clutch, and AutoGearbox waits on them.
void AutoClutch(C_vehicle& v, float drive) {
  S_vehicle_drive_state& d = v.drive;
  S_vehicle_control_state& c = v.controls;
  if (d.gear == 0) {
    if (d.clutch_state & kClutchLaunching) {
      EndLaunch(d);
      d.clutch_state |= kClutchEngaging;
    }
    return;
  }
  const float w_revs = WheelSideRevs(v);
  const bool throttle = d.throttle_used[0] > d.idle_throttle;
  // The idle bit has to be earned again in each step, by the low revs tested next.
  d.clutch_state &= ~kClutchIdle;
  if (d.engine_revs <= d.idle_revs) {
    d.clutch_state &= ~kClutchEngaging;
    d.clutch = 0.0f;
    if (throttle) {
      if (d.auto_gearbox && !(d.clutch_state & (kClutchEngaging | kClutchReleasing)) &&
          w_revs < d.downshift_revs[d.gear + 1] && d.gear > 1) {
        // Pulling away in too high a gear: the highest lower gear that the
        // wheels and the engine both fit.
        int32_t to = 1;
        // Scans downwards, unlike ShiftForward, so the highest fitting gear wins. If none fits,
        // first gear is used.
        for (int32_t k = d.gear - 1; k >= 1; --k) {
          const float scale = Ratio(d, k) / Ratio(d, d.gear);
          if (w_revs * scale >= d.downshift_revs[k + 1] &&
              d.engine_revs * scale < d.upshift_revs[k + 1]) {
            to = k;
            break;
          }
        }
        v.SetGear(to);
      }
      d.clutch_state |= kClutchLaunching | kClutchIdle;
    } else {
      d.clutch_state &= ~kClutchLaunching;
      if (v.motion.speed < 0.7f && v.sounds.engine_running) {
        // With no throttle at walking pace the car is held on the brake, so that it does not creep
        // away.
        c.brake = 1.0f;
        v.motion.state_flags |= kVehicleBrakeHold;
      }
      d.clutch_state |= kClutchIdle;
    }
  } else if (!throttle) {
    // With no ramp under way, the clutch follows the pedal directly.
    if (!(d.clutch_state & (kClutchEngaging | kClutchReleasing))) d.clutch = c.clutch_pedal;
    d.clutch_state &= ~kClutchLaunching;
  } else if (d.engine_revs < d.launch_revs + 0.1f) {
    d.clutch_state |= kClutchLaunching;
  }

  // Launch control is for first gear and reverse. A manual box also gets it in the higher gears,
  // where an automatic one would have shifted down.
  if (throttle && (d.gear == 1 || d.gear == -1 || (d.gear > 0 && !d.auto_gearbox))) {
    Launch(v, drive, w_revs);
    return;
  }
  if (d.gear > 1) d.clutch_state &= ~kClutchLaunching;
  d.launch_engagement = -1.0f;
  d.clutch_state &= ~kClutchLaunchHold;
  // Outside a launch or idling, the clutch is set to close by the normal ramp.
  if (!(d.clutch_state & (kClutchLaunching | kClutchIdle))) d.clutch_state |= kClutchEngaging;
}

// ---- after the sub-steps (steps 29 to 31) ----

void AfterPhysics(C_vehicle& v, uint32_t dt) {
  S_vehicle_motion_state& m = v.motion;
  bool any_touching = false, all_touching_still = true;
  for (const S_vehicle_wheel* w = v.wheel_chain; w; w = w->next) {
    // A lost wheel has no say in whether the car is in the air.
    if (w->flags & kWheelLost) continue;
    if (w->flags & kWheelTouching)
      any_touching = true;
    else
      all_touching_still = false;
    if (w->flags & kWheelSkidding) all_touching_still = false;
  }
  // The flag is set when no wheel touches and cleared when all remaining wheels touch without
  // skidding. In between, with some wheels up or sliding, it keeps its old value.
  if (!any_touching)
    m.state_flags |= kVehicleAirborne;
  else if (all_touching_still)
    m.state_flags &= ~kVehicleAirborne;

  const S_vector moved = m.position - m.idle_anchor;
  // 0.0225 is 0.15 squared, so the idle timer starts again when the car has moved 0.15 m from its
  // anchor.
  if (moved.Dot(moved) >= 0.0225f) {
    m.idle_anchor = m.position;
    m.idle_timer = 0;
  } else {
    m.idle_timer += dt;
  }
  m.rest_timer += dt;
  // Step clears the at-rest flag at its start, so it counts here only if it was set again during
  // the step. An at-rest car goes to sleep after a second of rest, or after four seconds near its
  // anchor.
  if (!(m.state_flags & kVehicleAtRest))
    m.rest_timer = 0;
  else if (m.rest_timer > 1000 || m.idle_timer > 4000)
    m.state_flags &= ~kVehicleAwake;
}

}  // namespace

// ---- the engine ----

float C_vehicle::GetEngineTorque(float revs, float throttle) const {
  const S_vehicle_drive_state& d = drive;
  // Below idle the curve is read at idle, but the braking further down uses the real revs.
  const float r = std::max(revs, d.idle_revs);
  float full;
  if (r <= d.plateau_start_revs)
    full = d.torque_idle + (d.torque_peak - d.torque_idle) * (r - d.idle_revs) /
                               (d.plateau_start_revs - d.idle_revs);
  else if (r <= d.plateau_end_revs)
    full = d.torque_peak;
  else if (r <= d.power_revs)
    full = d.torque_peak + (d.torque_power - d.torque_peak) * (r - d.plateau_end_revs) /
                               (d.power_revs - d.plateau_end_revs);
  else
    full = d.torque_power + (d.torque_at_max_revs - d.torque_power) * (r - d.power_revs) /
                                (d.max_revs - d.power_revs);
  const float braking = revs / d.max_revs * d.engine_braking;
  // At full throttle the braking cancels and the curve value remains; at zero throttle only the
  // braking does. A curve value of 200, braking of 40 and half throttle give 240 * 0.5 - 40 = 80.
  return (full + braking) * throttle - braking;
}

// Returns the engine torque multiplied by the gear ratio and, on the way, moves engine_load
// towards its target. It also decides afresh whether the drive is blocked.
float C_vehicle::GetDriveTorque(float dt, float throttle) {
  S_vehicle_drive_state& d = drive;
  S_vehicle_motion_state& m = motion;
  throttle = std::max(throttle, d.idle_throttle);
  m.state_flags &= ~kVehicleDriveBlocked;
  if (!sounds.engine_running) {
    if (d.gear != 0 && m.velocity.Length() < 0.5f) m.state_flags |= kVehicleDriveBlocked;
    return 0.0f;
  }
  // Damage scales the throttle and not the torque, so a worn engine pulls less but brakes more.
  const float t = GetEngineTorque(d.engine_revs, throttle * damage.power_factor);
  float target = 1.0f;
  if (t <= d.load_zero_torque)
    target = 0.0f;
  else if (t <= d.load_full_torque)
    target = (t - d.load_zero_torque) / (d.load_full_torque - d.load_zero_torque);
  if (target > d.engine_load)
    d.engine_load = std::min(target, d.engine_load + dt * d.load_rise_rate);
  else
    d.engine_load = std::max(target, d.engine_load - dt * d.load_fall_rate);
  d.engine_load = std::clamp(d.engine_load, 0.0f, 1.0f);
  float r = t * Ratio(d, d.gear);
  // Over the speed limit, or over the maximum revs below, a small negative torque replaces the
  // drive. Its sign is what ends a launch.
  if (m.speed > controls.speed_limit) r = -1.0f;
  if (d.engine_revs > d.max_revs) r = -1.0f;
  if (r <= 0.0f && d.clutch > 0.9f && d.gear != 0 && m.speed < 0.5f)
    m.state_flags |= kVehicleDriveBlocked;
  return r;
}

// Takes rpm, while the engine curve works in rev/s. On false, *out is left untouched.
bool C_vehicle::GetWheelTorqueAt(float rpm, float* out, int32_t gear, bool with_braking) const {
  if (!out || gear < -1 || gear > drive.gear_count) return false;
  // The small margin lets a limit through that has been converted between rpm and rev/s and picked
  // up rounding.
  if (rpm < setup.idle_rpm - 0.001f || rpm > setup.max_rpm + 0.001f) return false;
  float t = GetEngineTorque(rpm / 60.0f, 1.0f);
  if (with_braking) t += GetEngineTorque(rpm / 60.0f, 0.0f);
  // Neutral returns the bare engine torque.
  if (gear != 0) t *= Ratio(drive, gear);
  *out = t;
  return true;
}

// Works in two halves: first the engine speed against the friction of the clutch, then the clutch
// ramp itself, including the moment when a new gear goes in.
void C_vehicle::UpdateEngineRevs(float dt, float torque) {
  S_vehicle_drive_state& d = drive;
  const S_vehicle_motion_state& m = motion;
  const float ratio = Ratio(d, d.gear);
  const float limit = d.clutch_capacity * d.drive_factor * d.clutch;
  const float w_revs = ratio * m.speed / d.drive_wheel_circumference;
  // A gear of ratio 0 passes nothing either way.
  const float friction = ratio > 0.0f ? std::min(d.wheel_load_torque / ratio, limit) : 0.0f;
  float tau = ratio > 0.0f ? torque / ratio : 0.0f;
  const bool holds = std::fabs(tau) < friction;
  bool coupled = false, from_above = false;
  if (d.drive_mode == 0 || d.drive_mode == 2) {
    // The car is rolling against the gear, so friction can only slow the engine, whichever side
    // turns faster.
    const bool against = (m.heading_angle > kHalfPi && d.gear > 0) ||
                         (m.heading_angle < kHalfPi && m.speed > 0.0001f && d.gear < 0);
    if (against) {
      tau -= friction;  // the wheels drag the engine down
    } else if (d.gear != 0) {
      if (d.engine_revs > w_revs) {
        tau -= friction;
        coupled = from_above = true;
      } else if (d.engine_revs < w_revs) {
        tau += friction;
        coupled = true;
      }
    }
  }
  // Torque over inertia is in rad/s, so 2 pi turns it into rev/s. A net torque of 150 on an
  // inertia of 0.24 adds about 1 rev/s in 10 ms.
  d.engine_revs += tau * dt / (d.engine_inertia * kTwoPi);
  // In a launch the clutch is meant to slip, so the engine is tied to the wheels only if friction
  // can carry the whole torque.
  if (coupled && (!(d.clutch_state & kClutchLaunching) || holds)) {
    // The clutch does not let the engine cross the wheels by more than 0.1.
    if (from_above && d.engine_revs < w_revs - 0.1f) d.engine_revs = w_revs - 0.1f;
    if (!from_above && d.engine_revs > w_revs + 0.1f) d.engine_revs = w_revs + 0.1f;
  }
  d.engine_revs = std::clamp(d.engine_revs, 0.0f, d.max_revs);

  // A shift opens the clutch first. The requested gear goes in only once it is fully open, and the
  // same step starts the ramp back.
  if (d.clutch_state & kClutchReleasing) {
    d.clutch -= dt * d.clutch_release_rate;
    if (d.clutch <= 0.0f) {
      d.clutch_state &= ~kClutchReleasing;
      d.clutch_state |= kClutchEngaging;
      d.clutch = 0.0f;
      if (sounds.sounds_on) PlayGearSound();
      d.gear = d.gear_requested;
    }
  } else if (d.clutch_state & kClutchEngaging) {
    d.clutch += dt * d.clutch_engage_rate;
    const float pedal = controls.clutch_pedal;
    // The ramp ends at the pedal position, so a pedal held halfway leaves the clutch halfway.
    if (d.clutch > pedal) {
      d.clutch = pedal;
      d.clutch_state &= ~(kClutchEngaging | kClutchReleasing);
    }
    if (d.clutch > 1.0f) {
      d.clutch = 1.0f;
      d.clutch_state &= ~(kClutchEngaging | kClutchReleasing);
    }
  } else if (!(d.clutch_state & (kClutchLaunching | kClutchAutomatic))) {
    d.clutch = controls.clutch_pedal;
  } else if (controls.clutch_pedal < d.clutch) {
    // In a launch or with the automatic clutch the pedal can only open the clutch further, not
    // close it.
    d.clutch = controls.clutch_pedal;
  }
}

// ---- the step ----

void C_vehicle::Step(uint32_t dt) {
  // A step of zero counts as 1 ms.
  if (dt == 0) dt = 1;
  const float dts = static_cast<float>(dt) * 0.001f;
  S_vehicle_drive_state& d = drive;
  S_vehicle_control_state& c = controls;
  S_vehicle_motion_state& m = motion;
  S_vehicle_sound_state& snd = sounds;

  // Preparation.
  if (snd.engine_cutout) {
    snd.engine_cutout_saved = snd.engine_running;
    snd.engine_running = 0;
    c.throttle[0] = c.throttle[1] = 0.0f;
  }
  if (c.freeze_count > 0)
    m.state_flags |= kVehicleFrozen;
  else
    m.state_flags &= ~kVehicleFrozen;
  if (m.heading_angle > kHalfPi && d.gear > 0 && c.throttle[0] > 0.0f &&
      (d.clutch_state & (kClutchLaunching | kClutchAutomatic)) && m.speed > 1.0f) {
    c.brake = 1.0f;  // rolling back against the gear: brake instead
    m.state_flags |= kVehicleBrakeHold;
  }
  // Rest has to be shown again in each step; Sleep or the physics may set the flag later.
  m.state_flags &= ~kVehicleAtRest;
  if (m.keep_awake) {
    m.state_flags |= kVehicleAwake;
    m.rest_timer = m.idle_timer = 0;
  }
  if (d.drive_mode == 2) UpdateSteering(dts);

  // Fuel and engine sound.
  if (snd.engine_running) {
    bool empty = d.fuel <= 0.0001f;
    if (!empty) {
      // Revs count for a fifth and throttle for four fifths: full throttle at maximum revs burns
      // fuel_use per second, half revs with a closed throttle a tenth of it. The throttle is the
      // previous step's, as it is refreshed further down.
      d.fuel -= (d.engine_revs / d.max_revs * 0.2f + std::fabs(d.throttle_used[0]) * 0.8f) *
                d.fuel_use * dts;
      empty = d.fuel < 0.0001f;
    }
    if (empty) {
      d.fuel = 0.0f;
      // Only a request: the engine is stopped after the physics, at the end of the step.
      snd.stall_request = 1;
      c.throttle[0] = c.throttle[1] = 0.0f;
    }
    if (snd.sounds_on) UpdateEngineSound(dts);
  } else if (snd.engine_cutout) {
    PauseEngineSounds();
  } else if (snd.ignition_on) {
    EngineStartStop(true);
  }
  if (features & kFeatureDetailedSounds) {
    if (c.handbrake > 0.0f && snd.sounds_on) PlayHandbrakeSound();
    if (c.handbrake == 0.0f) snd.handbrake_sound_latch = 0;
  }

  // Inputs.
  d.throttle_used[0] = c.throttle[0];
  d.throttle_used[1] = c.throttle[1];
  if (c.clutch_direct) {
    c.clutch_pedal = c.clutch_target;
  } else {
    // The pedal travels at the clutch's release rate, and the min and max stop it exactly on its
    // target.
    const float move = dts * d.clutch_release_rate;
    if (c.clutch_pedal < c.clutch_target)
      c.clutch_pedal = std::min(c.clutch_pedal + move, c.clutch_target);
    else
      c.clutch_pedal = std::max(c.clutch_pedal - move, c.clutch_target);
  }

  AutoGearbox(*this, dts);
  // Stored after the gearbox, which needs the older value to notice a kick-down.
  c.throttle_prev[0] = d.throttle_used[0];
  c.throttle_prev[1] = d.throttle_used[1];
  m.state_flags &= ~kVehicleBrakeHold;

  // Drive torque, limited by a clutch that is ramping for a shift.
  float t = GetDriveTorque(dts, d.throttle_used[0]) * 0.5f;
  if (d.auto_gearbox && (d.clutch_state & (kClutchEngaging | kClutchReleasing)) &&
      !(d.clutch_state & kClutchLaunching)) {
    const float cap = Ratio(d, d.gear) * d.clutch * d.clutch_capacity * d.drive_factor;
    // 2 * t is the whole torque. While engaging it may exceed the cap by a quarter before it is
    // cut, otherwise not at all: with a cap of 100, a t of 55 passes while engaging and becomes 50
    // while releasing.
    if (1.6f * t > cap || (2.0f * t > cap && !(d.clutch_state & kClutchEngaging))) t = cap / 2.0f;
  }
  const float a = t * d.drive_factor, b = a;

  if ((!(m.state_flags & kVehicleAwake) || (m.state_flags & kVehicleFrozen)) &&
      Sleep(*this, dt, dts, a + b))
    return;

  if ((d.drive_mode == 0 || d.drive_mode == 2) && (d.clutch_state & kClutchAutomatic))
    AutoClutch(*this, a + b);

  // Physics and rest.
  m.rolling_speed_prev = m.rolling_speed;
  d.engine_revs_prev = d.engine_revs;
  // Saved before the physics, so that Launch can tell in the next step whether the car has slowed.
  m.speed_prev = m.speed;
  // A frozen car that got past Sleep still runs its clutch logic and timers, but does not move.
  if (!(m.state_flags & kVehicleFrozen)) SubStep(dts, a, b);
  if (snd.stall_request) EngineStartStop(false);
  AfterPhysics(*this, dt);
}
