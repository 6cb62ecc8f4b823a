// Applying a set-up to the vehicle: every value is tested, converted from
// the designer's units into the simulation's and written into the vehicle
// and its wheels; a copy of the set-up is kept. With kApplyKeep an invalid
// value is put back into the set-up as the value in force (the vehicle field
// converted back, or the stored copy's value where the vehicle holds only a
// derived one), so the copy always tells what the vehicle runs with.
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/vehicle/model_frames.h"
#include "game/vehicle/setup_checker.h"
#include "game/vehicle/tyre_table.h"
#include "platform/y3d_frame.h"

using namespace setup_units;

// ---- the application ----

namespace {

// The last of the ten further sound names: no emitter row loads it.
constexpr int kParamsSpareSoundName = kSoundHorn + 9;

// The percent of the range from idle to maximum revs.
float PercentOfRevs(const S_vehicle_drive_state& d, float v) {
  return d.idle_revs + (d.max_revs - d.idle_revs) * v * 0.01f;
}

// The damage values of a part's kind; impulse turns km/h into impulses.
void ApplyPartDamage(const S_car_setup& s, float impulse, S_deform_part& part) {
  // Holds one kind's values in the set-up's own units, so the scaling after the switch is written
  // once. The lists in the cases fill it by position and depend on this member order.
  struct S_values {
    float divisor, threshold, max_health, armour, x, y, z;
  };
  // Left unset here: a case must fill all seven members or return, because the lines after the
  // switch read every one of them.
  S_values v;
  switch (part.kind) {
    case kPartBody:
      // The body's maximum health is a fixed 100, not a set-up value as for the other kinds.
      v = {s.body_divisor, s.body_threshold, 100.0f,        s.body_armour,
           s.body_limit_x, s.body_limit_y,   s.body_limit_z};
      break;
    case kPartBumper:
      v = {s.bumper_divisor, s.bumper_threshold, s.bumper_max_health, s.bumper_armour,
           s.bumper_limit_x, s.bumper_limit_y,   s.bumper_limit_z};
      break;
    case kPartGlass:
      v = {s.glass_divisor, s.glass_threshold, s.glass_max_health, s.glass_armour,
           s.glass_limit_x, s.glass_limit_y,   s.glass_limit_z};
      part.crack_health = s.glass_crack_health;
      break;
    case kPartMirror:
      v = {s.mirror_divisor, s.mirror_threshold, s.mirror_max_health, s.mirror_armour,
           s.mirror_limit_x, s.mirror_limit_y,   s.mirror_limit_z};
      break;
    case kPartLight:
      v = {s.light_divisor, s.light_threshold, s.light_max_health, s.light_armour,
           s.light_limit_x, s.light_limit_y,   s.light_limit_z};
      // A light keeps its break health in the same member that holds the crack health of glass;
      // the remaining kinds leave that member as it was.
      part.crack_health = s.light_break_health;
      break;
    case kPartWing:
      v = {s.wing_divisor, s.wing_threshold, s.wing_max_health, s.wing_armour,
           s.wing_limit_x, s.wing_limit_y,   s.wing_limit_z};
      break;
    case kPartPlate:
      v = {s.plate_divisor, s.plate_threshold, s.plate_max_health, s.plate_armour,
           s.plate_limit_x, s.plate_limit_y,   s.plate_limit_z};
      break;
    case kPartDoor:
      v = {s.door_divisor, s.door_threshold, s.door_max_health, s.door_armour,
           s.door_limit_x, s.door_limit_y,   s.door_limit_z};
      break;
    case kPartRoof:
      v = {s.roof_divisor, s.roof_threshold, s.roof_max_health, s.roof_armour,
           s.roof_limit_x, s.roof_limit_y,   s.roof_limit_z};
      break;
    default: return;  // another kind keeps its values
  }
  // With an impulse factor of 300, a threshold of 20 km/h is stored as 6000. Health and armour are
  // not speeds and go in unscaled.
  part.divisor = v.divisor * impulse;
  part.threshold = v.threshold * impulse;
  part.max_health = v.max_health;
  part.armour = v.armour;
  // The limits are scaled to a hundredth: 25 in the set-up is 0.25 in the part.
  part.limit[0] = v.x * 0.01f;
  part.limit[1] = v.y * 0.01f;
  part.limit[2] = v.z * 0.01f;
}

}  // namespace

// Works from top to bottom and returns false at the first refused value. Nothing is rolled back
// then: fields written before that point keep their new values, while the stored copy is still the
// old one. With kApplyKeep, s is changed too, so the caller gets the corrected set-up back.
bool C_vehicle::ApplyParams(S_car_setup& s, uint32_t apply_flags) {
  const bool keep = (apply_flags & kApplyKeep) != 0;
  const C_setup_checker check(model_name, keep);
  // A reference, not a copy: until the assignment near the end it shows the previous set-up, which
  // is where replacements for derived values come from. That needs s to be a different object from
  // the vehicle's own setup.
  const S_car_setup& stored = setup;
  S_vehicle_param_state& p = params;
  S_vehicle_drive_state& d = drive;
  S_vehicle_motion_state& m = motion;
  S_vehicle_control_state& c = controls;

  // ---- 1. copies and body values ----
  p.spare_value_a = s.spare_value_a;
  p.spare_value_b = s.spare_value_b;
  p.spare_value_c = s.spare_value_c;
  // Takes the bytes as they stand, with no numeric conversion between the two members' types.
  std::memcpy(&p.spare_value_d, &s.spare_value_d, sizeof(p.spare_value_d));
  p.occupant_protection = s.occupant_protection;
  collisions.own_contact_coefficients = s.own_contact_coefficients;
  // The condition states what is valid, so a NaN compares false and is treated like a negative
  // number.
  if (!check.Field("own_friction", s.own_friction, s.own_friction >= 0.0f, collisions.own_friction))
    return false;
  if (!check.Field("own_bounce", s.own_bounce, s.own_bounce >= 1.0f, collisions.own_bounce))
    return false;
  d.traction_gear = s.traction_gear;
  d.abs = s.abs;
  d.stability_assist = s.stability_assist;
  // Any non-zero flag gives mode 2; mode 1 is not produced here.
  d.drive_mode = s.drive_mode_flag ? 2 : 0;
  p.visual_factor = s.visual_factor;
  // Only a negative row is refused. The table's upper end is not tested here; UpdateExhaust looks
  // the row up later and emits nothing if it gets no entry.
  if (s.exhaust_particle >= 0)
    p.exhaust_particle = s.exhaust_particle;
  else if (keep)
    s.exhaust_particle = p.exhaust_particle;
  else
    return check.Fail("exhaust_particle", static_cast<float>(s.exhaust_particle));
  // The calls run left to right, and each condition is worked out only when its call is reached.
  // So exhaust_high is compared with an exhaust_low that has already been put right. The inertias
  // must be above zero because the vehicle stores their reciprocals: 2000 becomes 0.0005.
  if (!check.Field("exhaust_max_speed", s.exhaust_max_speed, s.exhaust_max_speed >= 0.0f,
                   p.exhaust_max_speed, kPerHour) ||
      !check.Field("exhaust_low", s.exhaust_low, s.exhaust_low >= 0.0f, p.exhaust_low) ||
      !check.Field("exhaust_high", s.exhaust_high, s.exhaust_high >= s.exhaust_low,
                   p.exhaust_high) ||
      !check.Field("inertia_y", s.inertia_y, s.inertia_y > 0.0f, m.base_inv_inertia[1],
                   kReciprocal) ||
      !check.Field("inertia_z", s.inertia_z, s.inertia_z > 0.0f, m.base_inv_inertia[2],
                   kReciprocal) ||
      !check.Field("inertia_x", s.inertia_x, s.inertia_x > 0.0f, m.base_inv_inertia[0],
                   kReciprocal))
    return false;
  // The working inverse inertia starts again from the base values just written, so this must
  // follow their checks.
  std::copy(std::begin(m.base_inv_inertia), std::end(m.base_inv_inertia), m.inv_inertia);
  // Fractions of the CENTRE box, z first; a fraction a little above 1 is 1.
  float* const fractions[3] = {&s.centre_of_mass_x, &s.centre_of_mass_y, &s.centre_of_mass_z};
  const char* const fraction_names[3] = {"centre_of_mass_x", "centre_of_mass_y",
                                         "centre_of_mass_z"};
  for (int k = 2; k >= 0; --k) {
    float& v = *fractions[k];
    if (!check.Field(fraction_names[k], v, v >= 0.0f && v <= 1.001f, p.com_fraction[k]))
      return false;
    // Only the vehicle's fraction is cut to 1; the set-up keeps the number it was given, such as
    // 1.0005.
    if (p.com_fraction[k] > 1.0f) p.com_fraction[k] = 1.0f;
  }
  const S_vector box = box_max - box_min;
  // Turns the fractions into a point of the box: with box_min.z at -2, a length of 4 and a
  // fraction of 0.45, z is -2 + 1.8 = -0.2. The downforce points further down use this result.
  m.base_com =
      S_vector(box_min.x + box.x * p.com_fraction[0], box_min.y + box.y * p.com_fraction[1],
               box_min.z + box.z * p.com_fraction[2]);
  m.com_local = m.base_com;
  if (!check.Field("gravity", s.gravity, s.gravity > 0.0f, m.gravity) ||
      !check.Field("mass", s.mass, s.mass > 0.0f, p.setup_mass))
    return false;
  // The working mass is reset from setup_mass. The check above also falls back on setup_mass, so a
  // change made to the working mass alone is never taken for the set-up's value.
  m.mass = p.setup_mass;
  // Weight acts along negative y: a mass of 1200 and a gravity of 9.8 give -11760. Both factors
  // must be in place before this line.
  m.weight_force = S_vector(0.0f, -m.mass * m.gravity, 0.0f);
  // brake_max has to be written before the axle loop, where each wheel's brake share is worked out
  // as a percentage of it.
  if (!check.Field("brake_ramp_time", s.brake_ramp_time, s.brake_ramp_time > 0.0f,
                   c.brake_ramp_time) ||
      !check.Field("brake_force", s.brake_force, s.brake_force >= 0.0f, c.brake_max, kKilo) ||
      !check.Field("handbrake_ramp_time", s.handbrake_ramp_time, s.handbrake_ramp_time > 0.0f,
                   c.handbrake_ramp_time) ||
      !check.Field("handbrake_force", s.handbrake_force, s.handbrake_force >= 0.0f, c.handbrake_max,
                   kKilo))
    return false;
  // Raised by the driven wheels below.
  d.drive_wheel_radius = 0.0001f;
  // Both starting values are set afresh on each call, so a larger driven wheel from an earlier
  // set-up leaves no trace. If no wheel is driven they stay as they are, and top_speed comes out
  // close to zero.
  d.drive_wheel_circumference = 0.01f;

  // ---- 2. axles: both wheels of each from the axle's set-up values ----
  for (int32_t a = 0; a < axle_count; ++a) {
    for (int side = 0; side < 2; ++side) {
      // Axle a owns wheels 2a and 2a + 1, the left one first, as the brake shares below show. With
      // three wheels on two axles, index 3 is past the end and the loop stops there.
      const size_t wi = static_cast<size_t>(2 * a + side);
      if (wi >= wheels.size()) break;
      S_vehicle_wheel& w = *wheels[wi];
      // Both wheels read the same axle value. With keep, an invalid one is replaced from the left
      // wheel and put into s, so the right wheel is then tested against, and given, the left
      // wheel's value.
      if (!check.Field("spring_rate", s.spring_rate[a], s.spring_rate[a] > 0.0f, w.spring_rate,
                       kKilo) ||
          !check.Field("travel_length", s.travel_length[a], s.travel_length[a] > 0.009f,
                       w.travel_length) ||
          !check.Field("bump_damping", s.bump_damping[a], s.bump_damping[a] > 0.0f,
                       w.bump_damping) ||
          !check.Field("rebound_damping", s.rebound_damping[a], s.rebound_damping[a] > 0.0f,
                       w.rebound_damping))
        return false;
      if (s.tyre_key[a] >= 0)
        w.tyre_key = s.tyre_key[a];
      else if (keep)
        s.tyre_key[a] = 0;
      else
        return check.Fail("tyre_key", static_cast<float>(s.tyre_key[a]));
      // A key the tyre table does not hold is no reason to refuse the set-up: the wheel is left
      // with a negative index and a key of -1.
      w.tyre_index = FindTyreType(w.tyre_key);
      if (w.tyre_index < 0) w.tyre_key = -1;
      w.surface = 0;  // the curve is looked up again at the next contact

      // The order inside the chain matters: each high grip is written before its low one, because
      // the wheel holds the low grip only as a span and SpanBelow is given the wheel's high value
      // to convert with.
      if (!check.Field("set1_peak_force", s.set1_peak_force[a], s.set1_peak_force[a] > 0.0f,
                       w.set1_peak_force, kKilo) ||
          !check.Field("set1_peak_angle", s.set1_peak_angle[a], s.set1_peak_angle[a] >= 1.0f,
                       w.set1_peak_angle, kDegrees) ||
          !check.Field("set1_scale", s.set1_scale[a], s.set1_scale[a] >= 0.0f, w.set1_scale) ||
          !check.Field("set1_spin_span", s.set1_spin_span[a], s.set1_spin_span[a] >= 0.0f,
                       w.spin_span, kPerHour) ||
          !check.Field("set1_grip1_high", s.set1_grip1_high[a], s.set1_grip1_high[a] > 0.0f,
                       w.set1_grip1_high) ||
          !check.Field("set1_grip1_low", s.set1_grip1_low[a], s.set1_grip1_low[a] > 0.0f,
                       w.set1_grip1_span, SpanBelow(w.set1_grip1_high)) ||
          !check.Field("set1_grip2_high", s.set1_grip2_high[a], s.set1_grip2_high[a] > 0.0f,
                       w.set1_grip2_high) ||
          !check.Field("set1_grip2_low", s.set1_grip2_low[a], s.set1_grip2_low[a] > 0.0f,
                       w.set1_grip2_span, SpanBelow(w.set1_grip2_high)) ||
          !check.Field("set1_roll_coefficient", s.set1_roll_coefficient[a],
                       s.set1_roll_coefficient[a] >= 0.0f, w.set1_roll_coefficient))
        return false;
      // The second set follows the same order, high grip before low. Its spin span has a field of
      // its own, whereas the first set's goes into the wheel's plain spin_span.
      if (!check.Field("set2_peak_force", s.set2_peak_force[a], s.set2_peak_force[a] > 0.0f,
                       w.set2_peak_force, kKilo) ||
          !check.Field("set2_peak_angle", s.set2_peak_angle[a], s.set2_peak_angle[a] >= 1.0f,
                       w.set2_peak_angle, kDegrees) ||
          !check.Field("set2_scale", s.set2_scale[a], s.set2_scale[a] >= 0.0f, w.set2_scale) ||
          !check.Field("set2_spin_span", s.set2_spin_span[a], s.set2_spin_span[a] >= 0.0f,
                       w.set2_spin_span, kPerHour) ||
          !check.Field("set2_grip1_high", s.set2_grip1_high[a], s.set2_grip1_high[a] > 0.0f,
                       w.set2_grip1_high) ||
          !check.Field("set2_grip1_low", s.set2_grip1_low[a], s.set2_grip1_low[a] > 0.0f,
                       w.set2_grip1_span, SpanBelow(w.set2_grip1_high)) ||
          !check.Field("set2_grip2_high", s.set2_grip2_high[a], s.set2_grip2_high[a] > 0.0f,
                       w.set2_grip2_high) ||
          !check.Field("set2_grip2_low", s.set2_grip2_low[a], s.set2_grip2_low[a] > 0.0f,
                       w.set2_grip2_span, SpanBelow(w.set2_grip2_high)) ||
          !check.Field("set2_roll_coefficient", s.set2_roll_coefficient[a],
                       s.set2_roll_coefficient[a] >= 0.0f, w.set2_roll_coefficient))
        return false;
      if (!check.Field("steer_percent", s.steer_percent[a],
                       s.steer_percent[a] >= 0.0f && s.steer_percent[a] <= 100.0f, w.steer_share,
                       kPercent))
        return false;
      // Clears the bit as well as setting it, so applying a set-up again can turn a property off.
      // The wheel's other flags are untouched.
      const auto flag = [&](uint8_t on, uint32_t bit) {
        w.flags = on ? w.flags | bit : w.flags & ~bit;
      };
      flag(s.driven[a], kWheelDriven);
      flag(s.steered[a], kWheelSteered);
      flag(s.handbrake[a], kWheelHandbrake);
      // This bit comes from the vehicle's band strips, not from the set-up. It is cleared first
      // and set again if a strip in either list has its lowest flag bit on and names this wheel.
      w.flags &= ~kWheelBandStrip;
      for (const std::vector<S_band_strip>* list :
           {&visuals.band_strips_left, &visuals.band_strips_right})
        for (const S_band_strip& b : *list)
          if ((b.band_flags & 0x1) && b.wheel_index == wi) w.flags |= kWheelBandStrip;
      // The brake share is a force; a replacement takes the stored copy's value.
      float& share = side == 0 ? s.brake_share_left[a] : s.brake_share_right[a];
      // A share of 30 with a brake_max of 8000 gives the wheel a force of 2400. The division by
      // 100 is done here, so the set-up and the stored copy both stay in percent.
      if (!check.Value(side == 0 ? "brake_share_left" : "brake_share_right", share, share >= 0.0f,
                       side == 0 ? stored.brake_share_left[a] : stored.brake_share_right[a],
                       [&](float v) { w.brake_share = v * c.brake_max * 0.01f; }))
        return false;
      if (!check.Field("slide_angle", s.slide_angle[a],
                       s.slide_angle[a] >= 1.0f && s.slide_angle[a] <= 90.0f, w.slide_angle,
                       kDegrees))
        return false;
      // Start above full is refused whatever the flags.
      if (s.skid_start_angle[a] > s.skid_full_angle[a])
        return check.Fail("skid_start_angle", s.skid_start_angle[a]);
      if (!check.Field("skid_start_angle", s.skid_start_angle[a],
                       s.skid_start_angle[a] >= 1.0f && s.skid_start_angle[a] <= 90.0f,
                       w.skid_start_angle, kDegrees) ||
          !check.Field("skid_full_angle", s.skid_full_angle[a],
                       s.skid_full_angle[a] >= 1.0f && s.skid_full_angle[a] <= 90.0f,
                       w.skid_full_angle, kDegrees))
        return false;
      const float circumference = kTwoPi * w.radius;
      // The largest driven wheel decides: driven radii of 0.30 and 0.34 leave 0.34 and a
      // circumference of about 2.14. The driven flag must already be set from this set-up, so this
      // comes after the flags.
      if ((w.flags & kWheelDriven) && circumference > d.drive_wheel_circumference) {
        d.drive_wheel_circumference = circumference;
        d.drive_wheel_radius = w.radius;
      }
    }
  }
  // These five have no value per axle and are copied to every wheel without a test.
  for (S_vehicle_wheel* w : wheels) {
    w->bump_a_max = s.bump_a_max;
    w->bump_a_min = s.bump_a_min;
    w->bump_b_max = s.bump_b_max;
    w->bump_b_min = s.bump_b_min;
    w->bump_height = s.bump_height;
  }

  // ---- 3. totals ----
  wheel_state.own_bumps = s.own_bumps;
  // Summed again from zero out of the wheels' brake forces, so it must follow the axle loop: four
  // wheels at 2000 each give 8000.
  p.brake_total = 0.0f;
  int32_t driven = 0;
  for (const S_vehicle_wheel* w : wheels) {
    p.brake_total += w->brake_share;
    if (w->flags & kWheelDriven) ++driven;
  }
  d.driven_count = static_cast<float>(driven);
  // A vehicle without a driven wheel is refused even with keep, since there is no single value to
  // put back; only the kVehicleAnyModel option lets it through.
  if (driven == 0 && !(vehicle_options & kVehicleAnyModel)) return check.Fail("driven", 0.0f);

  // ---- 4. steering, air, engine, gearbox ----
  if (!check.Field("steer_angle_standing", s.steer_angle_standing,
                   s.steer_angle_standing > 0.0f && s.steer_angle_standing <= 50.0f,
                   p.steer_angle_standing, kDegrees) ||
      !check.Field("steer_angle_top_speed", s.steer_angle_top_speed,
                   s.steer_angle_top_speed > 0.0f && s.steer_angle_top_speed <= 50.0f,
                   p.steer_angle_top_speed, kDegrees) ||
      !check.Field("ackermann_angle", s.ackermann_angle,
                   s.ackermann_angle >= 0.0f && s.ackermann_angle <= 50.0f &&
                       s.ackermann_angle <= s.steer_angle_standing,
                   p.ackermann_angle, kDegrees) ||
      !check.Field("steer_rate_standing", s.steer_rate_standing, s.steer_rate_standing > 0.0f,
                   p.steer_rate_standing, kDegrees) ||
      !check.Field("steer_return_standing", s.steer_return_standing, s.steer_return_standing > 0.0f,
                   p.steer_return_standing, kDegrees) ||
      !check.Field("steer_rate_top_speed", s.steer_rate_top_speed, s.steer_rate_top_speed > 0.0f,
                   p.steer_rate_top_speed, kDegrees) ||
      !check.Field("steer_return_top_speed", s.steer_return_top_speed,
                   s.steer_return_top_speed > 0.0f, p.steer_return_top_speed, kDegrees))
    return false;
  // The bounds lie slightly outside 0.03 and 1.33, so both of those pass in float arithmetic while
  // 0.02 does not.
  const auto coefficient = [](float v) { return v >= 0.029f && v <= 1.331f; };
  if (!check.Field("drag_coefficient", s.drag_coefficient, coefficient(s.drag_coefficient),
                   p.drag_coefficient) ||
      !check.Field("downforce_front_coefficient", s.downforce_front_coefficient,
                   coefficient(s.downforce_front_coefficient), p.downforce_front_coefficient) ||
      !check.Field("downforce_rear_coefficient", s.downforce_rear_coefficient,
                   coefficient(s.downforce_rear_coefficient), p.downforce_rear_coefficient) ||
      !check.Field("drag_area", s.drag_area, s.drag_area >= 0.0f, p.drag_area) ||
      !check.Field("downforce_front_area", s.downforce_front_area, s.downforce_front_area >= 0.0f,
                   p.downforce_front_area) ||
      !check.Field("downforce_rear_area", s.downforce_rear_area, s.downforce_rear_area >= 0.0f,
                   p.downforce_rear_area))
    return false;
  // The front downforce acts at the box's largest z and the rear at its smallest, both at the x
  // and y of the centre of mass. base_com must therefore be current.
  m.downforce_point_front = S_vector(m.base_com.x, m.base_com.y, box_max.z);
  m.downforce_point_rear = S_vector(m.base_com.x, m.base_com.y, box_min.z);

  // power_rpm goes first because the next two are tested against it: idle may equal it, maximum
  // must exceed it. For example 900, 6000 and 7000 pass and are held as 15, 100 and about 116.7
  // revolutions per second.
  if (!check.Field("power_rpm", s.power_rpm, s.power_rpm >= 0.0f, p.power_revs_copy, kRpm) ||
      !check.Field("max_rpm", s.max_rpm, s.max_rpm > s.power_rpm, d.max_revs, kRpm) ||
      !check.Field("idle_rpm", s.idle_rpm, s.idle_rpm > 0.0f && s.idle_rpm <= s.power_rpm,
                   d.idle_revs, kRpm))
    return false;
  // The stall point is half the idle speed: an idle of 900 rpm, held as 15, gives 7.5.
  p.stall_revs = d.idle_revs * 0.5f;
  // An invalid capacity stays in the set-up even when kept.
  if (s.clutch_capacity >= 0.0f)
    d.clutch_capacity = s.clutch_capacity;
  else if (!keep)
    return check.Fail("clutch_capacity", s.clutch_capacity);
  // The clutch times are held as rates. In a valid set-up launch_rpm and launch_band_low are at
  // most launch_band_high, which is at most power_rpm: 2500, 2000, 4000 and 6000 pass.
  if (!check.Field("clutch_release_time", s.clutch_release_time, s.clutch_release_time >= 0.0f,
                   d.clutch_release_rate, kRate) ||
      !check.Field("clutch_engage_time", s.clutch_engage_time, s.clutch_engage_time >= 0.0f,
                   d.clutch_engage_rate, kRate) ||
      !check.Field("launch_rpm", s.launch_rpm,
                   s.launch_rpm >= 0.0f && s.launch_rpm <= s.launch_band_high, d.launch_revs,
                   kRpm) ||
      !check.Field("launch_band_low", s.launch_band_low, s.launch_band_low <= s.launch_band_high,
                   d.launch_band_low, kRpm) ||
      !check.Field("launch_band_high", s.launch_band_high, s.launch_band_high <= s.power_rpm,
                   d.launch_band_high, kRpm))
    return false;
  float gear_count = static_cast<float>(d.gear_count);
  if (!check.Field("gear_count", s.gear_count, s.gear_count >= 1.0f && s.gear_count <= 10.0f,
                   gear_count))
    return false;
  // The fraction is cut off, so 5.7 gives five gears.
  d.gear_count = static_cast<int32_t>(gear_count);
  // The vehicle has neutral at index 1, so forward ratios move up by one: the set-up's entry 1
  // goes to index 2. Every entry is tested, including those above gear_count.
  for (int k = 1; k < kSetupGears; ++k)
    if (!check.Field("gear_ratio", s.gear_ratio[k], s.gear_ratio[k] >= 0.0f, d.gear_ratio[k + 1]))
      return false;
  if (!check.Field("gear_ratio", s.gear_ratio[0], s.gear_ratio[0] >= 0.0f, d.gear_ratio[0]))
    return false;
  // Neutral borrows the ratio of the first forward gear, so it can be set only after the loop
  // above has written index 2.
  d.gear_ratio[1] = d.gear_ratio[2];  // neutral
  // Because of the shift by one, the top gear of a five-speed box is at index 6.
  const float top_ratio = d.gear_ratio[d.gear_count + 1];
  // Distance per wheel turn, divided by the ratio, times engine revolutions per second: 2 / 4 *
  // 100 gives 50 metres per second.
  p.top_speed = d.drive_wheel_circumference / top_ratio * d.max_revs;

  const auto shift_percent = [](float v) { return v >= 0.0f && v <= 100.0001f; };
  for (int k = 1; k < kSetupGears; ++k) {
    // The vehicle holds revs, not percentages, so replacements come from the stored copy and are
    // converted with the new idle and maximum. With idle at 15 and maximum at 115, an upshift at
    // 90 percent is 105 and a downshift at 40 percent is 55. The limits keep upshifts at or below
    // maximum and downshifts at or above idle.
    if (!check.Value(
            "upshift_percent", s.upshift_percent[k], shift_percent(s.upshift_percent[k]),
            stored.upshift_percent[k],
            [&](float v) { d.upshift_revs[k + 1] = std::min(PercentOfRevs(d, v), d.max_revs); }) ||
        !check.Value(
            "downshift_percent", s.downshift_percent[k], shift_percent(s.downshift_percent[k]),
            stored.downshift_percent[k],
            [&](float v) { d.downshift_revs[k + 1] = std::max(PercentOfRevs(d, v), d.idle_revs); }))
      return false;
  }
  // Index 2 is the first forward gear. Its threshold was filled in by the loop and is replaced by
  // 0 here, so this line must stay after the loop.
  d.downshift_revs[2] = 0.0f;

  // The stated power at the power revs; a kept power is the stored copy's
  // (the vehicle holds it only times the share).
  if (!check.Value("engine_power", s.engine_power, s.engine_power > 0.0f, stored.engine_power,
                   [](float) {}))
    return false;
  if (!check.Field("power_percent", s.power_percent, s.power_percent > 0.0f, p.power_share,
                   kPercent))
    return false;
  // The stated power is in kilowatts: 150 at a share of 0.8 becomes 120000 watts.
  p.engine_power = p.power_share * (s.engine_power * 1000.0f);
  d.power_revs = s.power_rpm / 60.0f;
  // Torque is power over angular speed, with revolutions per second turned into radians: 120000 /
  // (100 * 6.283) is about 191.
  d.torque_power = p.engine_power / (d.power_revs * kTwoPi);
  // The torque plateau must lie strictly above idle and strictly below power_rpm, and may be a
  // single point. 900 for idle, 3000 to 4500 for the plateau and 6000 for power are in order.
  if (!check.Field(
          "peak_torque_rpm_from", s.peak_torque_rpm_from,
          s.idle_rpm < s.peak_torque_rpm_from && s.peak_torque_rpm_from <= s.peak_torque_rpm_to,
          d.plateau_start_revs, kRpm) ||
      !check.Field(
          "peak_torque_rpm_to", s.peak_torque_rpm_to,
          s.peak_torque_rpm_from <= s.peak_torque_rpm_to && s.peak_torque_rpm_to < s.power_rpm,
          d.plateau_end_revs, kRpm) ||
      !check.Field("peak_torque", s.peak_torque, s.peak_torque > 0.0f, d.torque_peak) ||
      !check.Field("idle_torque", s.idle_torque, s.idle_torque > 0.0f, d.torque_idle) ||
      !check.Field("max_rpm_torque", s.max_rpm_torque, s.max_rpm_torque > 0.0f,
                   d.torque_at_max_revs) ||
      !check.Field("engine_braking", s.engine_braking, s.engine_braking > 0.0f, d.engine_braking))
    return false;
  // Engine braking is scaled down to idle speed, then the throttle t is solved for which t *
  // torque_idle equals (1 - t) * e. With idle 15, maximum 100, braking 60 and idle torque 91, e is
  // 9 and the throttle is 0.09. The checks above keep the divisor above zero.
  const float e = d.idle_revs / d.max_revs * d.engine_braking;
  d.idle_throttle = e / (e + d.torque_idle);
  if (!check.Field("engine_inertia", s.engine_inertia, s.engine_inertia > 0.0f, d.engine_inertia) ||
      !check.Field("tank_size", s.tank_size, s.tank_size >= 1.0f, d.tank_size))
    return false;
  if (!check.Value("fuel_consumption", s.fuel_consumption, s.fuel_consumption > 0.0f,
                   stored.fuel_consumption, [&](float v) {
                     // The bracket is the road speed in top gear at about 41.7 percent of maximum
                     // revs. With 100 revs, a ratio of 4 and a circumference of 2 it is about
                     // 20.8, so a consumption of 10 gives about 0.0035.
                     d.fuel_use =
                         v * 1.7f *
                         (d.max_revs * 0.416666657f / top_ratio * d.drive_wheel_circumference) /
                         100000.0f;
                   }))
    return false;
  // Negating the comparison makes a NaN in either value fail as well. The two limits are replaced
  // together, since it is their order that was wrong.
  if (!(s.wheelspin_start <= s.wheelspin_full)) {
    if (!keep) return check.Fail("wheelspin_start", s.wheelspin_start);
    s.wheelspin_start = p.wheelspin_start_speed * 3.6f;
    s.wheelspin_full = p.wheelspin_full_speed * 3.6f;
  }
  // Runs for given and replaced values alike: 36 km/h is held as 10 metres per second.
  p.wheelspin_start_speed = s.wheelspin_start / 3.6f;
  p.wheelspin_full_speed = s.wheelspin_full / 3.6f;
  p.skid_rise_rate = s.skid_rise_rate;
  // Both thresholds are percentages of a torque. The first is negative, on the braking side: 20
  // percent of an engine braking of 60 is -12. The second is positive: 80 percent of a peak torque
  // of 200 is 160.
  d.load_zero_torque = s.load_rise_threshold * d.engine_braking * -0.01f;
  d.load_full_torque = s.load_fall_threshold * s.peak_torque * 0.01f;
  d.load_rise_rate = s.load_rise_rate;
  d.load_fall_rate = s.load_fall_rate;

  // ---- 5 and 6. collision sound bounds and the sound blocks ----
  if (!ApplySoundParams(s, keep)) return false;

  // ---- 7. drivetrain, wheel, light and part damage ----
  const float impulse = kKmh * s.mass;  // km/h into an impulse
  S_vehicle_damage_state& g = damage;
  // Scaling by mass means the same km/h figure asks for a larger impulse on a heavier vehicle: 10
  // km/h at a mass of 1800 is about 5000.
  g.engine_divisor = s.engine_divisor * impulse;
  g.engine_threshold = s.engine_threshold * impulse;
  g.engine_max_health = s.engine_max_health;
  g.engine_armour = s.engine_armour;
  g.min_power_factor = s.min_power_factor;
  p.smoke_health_1 = s.smoke_health_1;
  p.smoke_health_2 = s.smoke_health_2;
  p.smoke_particle_1 = s.smoke_particle_1;
  p.smoke_particle_2 = s.smoke_particle_2;
  p.smoke_max_speed = s.smoke_max_speed / 3.6f;
  g.gearbox_divisor = s.gearbox_divisor * impulse;
  g.gearbox_threshold = s.gearbox_threshold * impulse;
  g.gearbox_max_health = s.gearbox_max_health;
  g.gearbox_armour = s.gearbox_armour;
  for (S_vehicle_wheel* w : wheels) {
    w->wheel_divisor = s.wheel_divisor * impulse;
    w->wheel_threshold = s.wheel_threshold * impulse;
    w->wheel_max_health = s.wheel_max_health;
    w->wheel_armour = s.wheel_armour;
    w->wobble_health = s.wobble_health;
    w->max_wobble = s.max_wobble * kDegToRad;
  }
  g.light_divisor = s.light_divisor * impulse;
  g.light_threshold = s.light_threshold * impulse;
  g.light_max_health = s.light_max_health;
  g.light_break_health = s.light_break_health;
  g.light_armour = s.light_armour;
  for (std::vector<S_deform_part>* list : {&g.deform_parts, &g.undeformed_parts})
    for (S_deform_part& part : *list) ApplyPartDamage(s, impulse, part);
  // Shattering glass sounds with the spare name of each sound list (the one no
  // emitter row loads): the outside list's first, the inside list's as the
  // other; the outside one plays unless only the inside one is given.
  const auto glass_name = [](const char(&name)[kSetupNameSize]) {
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    return std::string(name, strnlen(name, kSetupNameSize));
  };
  g.glass_sounds[0] = glass_name(s.outside_names[OutsideName(kParamsSpareSoundName)]);
  g.glass_sounds[1] = glass_name(s.inside_names[kParamsSpareSoundName]);
  g.glass_sound_variant = g.glass_sounds[0].empty() && !g.glass_sounds[1].empty() ? 1 : 0;

  // ---- 8. turning radius ----
  m.min_turn_radius = 1.0f;
  // With two wheels or fewer the minimum radius stays at 1.
  if (wheel_count > 2) {
    Y3D_frame* front_hub = wheels[0]->hub_frame;
    // The first wheel of the last axle, so the length below is measured between wheels on the same
    // side.
    Y3D_frame* rear_hub = wheels[static_cast<size_t>(2 * (axle_count - 1))]->hub_frame;
    float length = front_hub->GetPos().z - rear_hub->GetPos().z;
    // The distance between the hubs is stretched by the z scale of their parent frame, if there is
    // one: 1.3 at a scale of 2 is 2.6.
    if (Y3D_frame* body = front_hub->GetParent()) length *= model_frames::FrameScale(body).z;
    const bool front_steers = (wheels[0]->flags & kWheelSteered) != 0;
    const bool rear_steers = (wheels.back()->flags & kWheelSteered) != 0;
    float radius = 1.0f;
    if (front_steers || rear_steers) {
      // The cosine reduces to the sine of the steering angle, so the radius is the wheelbase over
      // its tangent. For 2.6 at 30 degrees, hyp is 5.2 and the radius about 4.5, halved if both
      // ends steer. The angle was checked to be above zero, which keeps the divisor from being
      // zero.
      const float cosine = std::cos(kPi - (p.steer_angle_standing + kHalfPi));
      const float hyp = length / cosine;
      radius = std::sqrt(hyp * hyp - length * length);
      if (front_steers && rear_steers) radius *= 0.5f;
    } else {
      m.turn_radius = 100000000.0f;
    }
    // Ten percent is added, so 4.5 is stored as 4.95.
    m.min_turn_radius = radius * 1.1f;
  }

  // ---- 9. the copy the vehicle runs with ----
  setup = s;
  if (apply_flags & kApplyReloadSounds) LoadSounds(setup);
  return true;
}
