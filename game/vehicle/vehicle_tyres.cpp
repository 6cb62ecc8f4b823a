// The tyre model: per touching wheel a longitudinal and a lateral grip from
// its tyre data and load, a lateral force against the sideways slide,
// rolling resistance, handbrake, brake and drive along the rolling
// direction, all cut back to the friction ellipse of the two grips.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/vehicle/setup_checker.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"

using setup_units::kHalfPi;

namespace {

constexpr float kOneDegree = 0.017453279f;

// The wheel's grip values: its tyre type's curve for the surface, else its
// own sets; set 2 for a punctured tyre. A typed wheel without a curve for
// the surface takes its own values.
S_tyre_grip GripOf(const S_vehicle_wheel& w) {
  const int32_t set = (w.flags & kWheelPunctured) ? 1 : 0;
  if (w.tyre_index > 0 && static_cast<size_t>(w.tyre_index) < g_tyre_table.size()) {
    const std::vector<S_tyre_curve>& curves =
        g_tyre_table[static_cast<size_t>(w.tyre_index)].curves;
    if (w.curve_index >= 0 && static_cast<size_t>(w.curve_index) < curves.size())
      return curves[static_cast<size_t>(w.curve_index)].set[set];
  }
  S_tyre_grip g;
  if (set == 0) {
    g.peak_force = w.set1_peak_force;
    g.peak_angle = w.set1_peak_angle;
    g.scale = w.set1_scale;
    g.grip1_high = w.set1_grip1_high;
    g.grip1_span = w.set1_grip1_span;
    g.grip2_high = w.set1_grip2_high;
    g.grip2_span = w.set1_grip2_span;
    g.roll_coefficient = w.set1_roll_coefficient;
  } else {
    g.peak_force = w.set2_peak_force;
    g.peak_angle = w.set2_peak_angle;
    g.scale = w.set2_scale;
    g.grip1_high = w.set2_grip1_high;
    g.grip1_span = w.set2_grip1_span;
    g.grip2_high = w.set2_grip2_high;
    g.grip2_span = w.set2_grip2_span;
    g.roll_coefficient = w.set2_roll_coefficient;
  }
  return g;
}

bool Touches(const S_vehicle_wheel& w) {
  return (w.flags & kWheelTouching) && !(w.flags & kWheelLost);
}

// Half B takes the last wheel, and the halves alternate toward the first.
int32_t HalfOf(size_t index, size_t count) { return ((count - 1 - index) % 2 == 0) ? 1 : 0; }

// A force pushed along the rolling direction against the roll.
S_vector AgainstRoll(const S_vehicle_wheel& w, float amount) {
  return (w.flags & kWheelRollingForward) ? w.roll_dir * -amount : w.roll_dir * amount;
}

}  // namespace

float C_vehicle::ApplyTyreForces(float h, float drive_a, float drive_b, float* torque_sum) {
  S_vehicle_drive_state& d = drive;
  S_vehicle_motion_state& m = motion;
  S_vehicle_wheel_state& ws = wheel_state;
  // The road speed the engine implies in the engaged gear; a zero ratio
  // implies no slip.
  const float ratio = d.gear_ratio[d.gear + 1];
  const float engine_speed =
      ratio != 0.0f ? d.engine_revs / ratio * d.drive_wheel_circumference : m.speed;
  const size_t count = wheels.size();

  // Grip pass. The two grip values the force pass reads are kept per wheel:
  // nothing between the passes changes what they are read from.
  float peak_angles[2 * kMaxVehicleAxles], roll_coefficients[2 * kMaxVehicleAxles];
  const bool keep_grips = count <= std::size(peak_angles);
  float grip_total[2] = {0.0f, 0.0f};
  for (size_t i = count; i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w) continue;
    if (!Touches(*w)) {
      w->long_grip = w->lat_grip = 0.0f;
      w->suspension_force = S_vector(0, 0, 0);
      w->slide_sine = 0.0f;
      continue;
    }
    const S_tyre_grip g = GripOf(*w);
    if (keep_grips) {
      peak_angles[i] = g.peak_angle;
      roll_coefficients[i] = g.roll_coefficient;
    }
    const float load = w->spring_force;
    if (w->flags & kWheelSpinning) {
      float target = 1.0f;
      if (engine_speed <= m.speed + w->spin_span)
        target =
            w->spin_span > 0.0f ? std::max(0.0f, (engine_speed - m.speed) / w->spin_span) : 0.0f;
      if (target < w->blend)
        w->blend = target;
      else
        w->blend = std::min(target, w->blend + h * w->blend_rate);
      w->long_grip = (g.grip1_high - g.grip1_span * w->blend) * load;
      w->lat_grip = (g.grip2_high - g.grip2_span * w->blend) * load;
    } else {
      w->long_grip = g.grip1_high * load;
      w->lat_grip = g.grip2_high * load;
    }
    if (w->flags & (kWheelLocked | kWheelHardSlide)) {
      w->long_grip *= g.scale;
      w->lat_grip *= g.scale;
    }
    w->long_grip += ws.grip_bonus;
    w->lat_grip += ws.grip_bonus;
    w->suspension_force =
        w->contact_normal * (load / std::max(0.5f, w->contact_normal.Dot(m.axis_up)));
    w->long_grip = std::min(w->long_grip, g.peak_force);
    w->lat_grip = std::min(w->lat_grip, g.peak_force);
    if (WheelIsDriven(*w)) grip_total[HalfOf(i, count)] += w->long_grip;
  }

  // Drive torque per half: the clutch passes at most C, all of it toward the
  // engine's side while engine and wheels turn at different speeds.
  const float capacity =
      ratio * d.clutch * d.clutch_capacity * d.drive_factor * 0.5f;  // ratios are never negative
  const bool reversing = d.gear < 0;
  const bool against_gear =
      reversing ? m.heading_angle < kHalfPi : (d.gear > 0 && m.heading_angle > kHalfPi);
  float torque[2] = {drive_a, drive_b};
  for (float& t : torque) {
    t = std::clamp(t, -capacity, capacity);
    if (d.drive_mode == 0 || d.drive_mode == 2) {
      if (std::fabs(engine_speed - m.speed) > 2.0f)
        t = engine_speed > m.speed ? capacity : -capacity;
      if (against_gear) t = capacity;
    }
    if (d.drive_mode == 0 && !d.torque_split && d.driven_count > 0.0f)
      t = t / (0.5f * d.driven_count);
  }
  if (torque_sum) *torque_sum = torque[0] + torque[1];

  // Speed limiter: full anti-lock braking in the band just above the limit.
  const uint8_t saved_abs = d.abs;
  const float saved_brake = controls.brake;
  if (controls.speed_limit < m.speed && m.speed < controls.speed_limit + 2.8f) {
    d.abs = 1;
    controls.brake = 1.0f;
  }
  d.wheel_load_torque = 0.0f;
  ws.grip_sum = ws.brake_grip_sum = 0.0f;
  d.drive_contact = 0;

  const float yaw_rate = m.spin.Dot(m.axis_up);
  const bool engine_on = sounds.engine_running != 0;
  const bool held_still = (m.state_flags & kVehicleDriveBlocked) && controls.throttle[0] == 0.0f &&
                          controls.throttle[1] == 0.0f;
  float drive_sum = 0.0f;

  // Force pass.
  for (size_t i = count; i-- > 0;) {
    S_vehicle_wheel* w = wheels[i];
    if (!w) continue;
    w->flags &= ~(kWheelSkidding | kWheelLocked | kWheelSpinning | kWheelHardSlide);
    if (!Touches(*w)) {
      w->tyre_force = S_vector(0, 0, 0);
      continue;
    }
    float peak_angle, roll_coefficient;
    if (keep_grips) {
      peak_angle = peak_angles[i];
      roll_coefficient = roll_coefficients[i];
    } else {
      const S_tyre_grip g = GripOf(*w);
      peak_angle = g.peak_angle;
      roll_coefficient = g.roll_coefficient;
    }
    const S_vector& v = w->ground_velocity;
    const S_vector& dir = w->roll_dir;
    const float v_sq = v.LengthSquared();
    const float load = w->spring_force;
    const bool handbraked = (w->flags & kWheelHandbrake) != 0;

    S_vector p = dir * v.Dot(dir) - v;
    if (!(handbraked && controls.handbrake >= 0.001f)) {
      const float speed = std::sqrt(v_sq);
      w->slide_sine = speed > 0.0f ? std::min(1.0f, dir.Cross(v).Length() / speed) : 0.0f;
      const float p_len = p.Length();
      if (p_len > 1.0f) {
        if (w->slide_sine > w->slide_angle && v_sq > 0.0001f) w->flags |= kWheelSkidding;
        if (w->slide_sine > 0.6f && v_sq > 225.0f) w->flags |= kWheelHardSlide;
        p = p * (1.0f / p_len);
      }
      if (w->slide_sine < peak_angle) p = p * (w->slide_sine / peak_angle);
    }
    S_vector f = p * w->lat_grip;
    const float lateral = f.Length();

    if (w->radius > 0.0f) f += AgainstRoll(*w, roll_coefficient / w->radius * load);

    if (controls.handbrake > 0.0f && handbraked) {
      if (controls.handbrake_locks) {
        f = v * -w->long_grip;
        w->flags |= kWheelLocked;
      } else {
        if (controls.handbrake > w->long_grip) w->flags |= kWheelLocked;
        f += AgainstRoll(*w, controls.handbrake);
      }
      if ((w->flags & kWheelLocked) && v_sq > 1.0f) w->flags |= kWheelSkidding;
    }

    // Stability assist brakes the inner front wheel against a sliding rear.
    bool forced = false;
    if (d.stability_assist && count >= 2) {
      const S_vehicle_wheel* rear = nullptr;
      if (yaw_rate > 0.0f && i == 1)
        rear = wheels[count - 2];
      else if (yaw_rate <= 0.0f && i == 0)
        rear = wheels[count - 1];
      if (rear && rear->slide_sine > rear->set1_peak_angle + kOneDegree) {
        f = S_vector(0, 0, 0);
        forced = true;
      }
    }
    const float brake = forced ? 1.0f : controls.brake;
    if (brake > 0.0f) {
      float b = w->brake_share * brake;
      if (d.abs || forced) b = std::min(b, std::max(0.0f, w->long_grip - 0.7f * f.Length()));
      if (b > w->long_grip ||
          ((d.clutch_state & (kClutchIdle | kClutchAutomatic)) && m.speed < 0.7f)) {
        w->flags |= kWheelLocked;
        if (v_sq > 1.0f) w->flags |= kWheelSkidding;
        f = v * -w->long_grip;
      } else {
        f += AgainstRoll(*w, b);
      }
    }

    if (WheelIsDriven(*w) && d.gear != 0) {
      if (held_still || !engine_on) {
        f = v * -w->long_grip;
      } else {
        const float t = torque[HalfOf(i, count)];
        const float s = grip_total[HalfOf(i, count)];
        float fd = 0.0f;
        if (w->radius > 0.0f) {
          if (!d.torque_split)
            fd = t / w->radius;
          else if (s > 0.0f)
            fd = t * w->long_grip / (s * w->radius);
        }
        if (d.gear >= d.traction_gear) {
          // Room left for the lateral force; none without lateral grip.
          const float share = w->lat_grip > 0.0f ? lateral / w->lat_grip : 0.0f;
          fd = std::min(fd, w->long_grip * std::sqrt(std::max(0.0f, 1.0f - share * share)));
        }
        if (std::fabs(engine_speed - m.speed) > 2.0f && std::fabs(fd) > w->long_grip) {
          w->flags |= kWheelSpinning;
          if (v_sq > 0.1f) w->flags |= kWheelSkidding;
          d.wheelspin = 1;
        }
        const bool backwards = m.heading_angle >= kHalfPi;
        if (!reversing)
          f += dir * (backwards ? std::fabs(fd) : fd);
        else
          f += dir * (backwards ? -fd : -std::fabs(fd));
        drive_sum += std::fabs(fd);
      }
    }

    // Friction ellipse: long_grip along the rolling direction, lat_grip across.
    const float f_len = f.Length();
    if (f_len > 0.0f) {
      const float c = std::clamp(f.Dot(dir) / f_len, -1.0f, 1.0f);
      const float s_sq = 1.0f - c * c;
      const float lg = w->long_grip, lt = w->lat_grip;
      const float den = std::sqrt(lg * lg * s_sq + lt * lt * c * c);
      const float r = den > 0.0f ? lg * lt / den : 0.0f;
      if (f_len > r) f = f * (r / f_len);
    }

    ws.brake_grip_sum += std::min(w->long_grip, w->brake_share);
    ws.grip_sum += w->lat_grip;
    w->tyre_force = f;
    if (WheelIsDriven(*w)) {
      d.drive_contact = 1;
      if (d.drive_mode == 0 || d.drive_mode == 2) d.wheel_load_torque += w->long_grip * w->radius;
    }
  }
  d.abs = saved_abs;
  controls.brake = saved_brake;
  return drive_sum;
}
