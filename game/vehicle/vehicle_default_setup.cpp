// The built-in set-up that every binding applies before any set-up level: a
// medium saloon with front steering, rear drive and the handbrake on the
// last axle. Designer units, as in vehicles.bin.
#include <algorithm>
#include <cstring>

#include "game/vehicle/vehicle.h"

namespace {

// One row of part damage numbers, filled by position. The set lambda further down names the fields
// when it copies them, so {100, 10, 100, 30, 10, 10, 30} means divisor 100, threshold 10, maximum
// health 100, armour 30 and limits 10, 10 and 30. Changing the field order here changes the
// meaning of those rows without a compile error.
struct S_part_damage {
  float divisor, threshold, max_health, armour, limit_x, limit_y, limit_z;
};

// T is deduced from both the array and the value, so the two must agree exactly: a float array
// needs 50.0f, and a plain 50 does not compile. Entries from count onwards are left as they were.
template <class T>
void Fill(T* values, int32_t count, T v) {
  std::fill(values, values + count, v);
}

}  // namespace

S_car_setup MakeDefaultCarSetup(int32_t axle_count) {
  // This bounds the per-axle writes below. A negative count becomes 0, so the fills write nothing
  // and no axle is steered, driven or handbraked.
  const int32_t axles = std::clamp(axle_count, 0, kMaxVehicleAxles);
  // A field that is not assigned below holds only what the type's own initialisers give it.
  S_car_setup s;
  // Body and engine.
  s.mass = 1400.0f;
  s.engine_power = 130.0f;
  s.power_percent = 80.0f;
  s.power_rpm = 4200.0f;
  s.max_rpm = 4600.0f;
  s.idle_rpm = 550.0f;
  s.peak_torque = 240.0f;
  s.idle_torque = 80.0f;
  s.max_rpm_torque = 160.0f;
  // The peak is a plateau from 2800 to 3200, between idle at 550 and the power point at 4200.
  // GetEngineTorque interpolates over a curve of this shape and divides by the gaps between its
  // points, so neighbouring points must not coincide.
  s.peak_torque_rpm_from = 2800.0f;
  s.peak_torque_rpm_to = 3200.0f;
  s.engine_braking = 100.0f;
  s.engine_inertia = 0.24f;
  s.clutch_capacity = 340.0f;
  s.clutch_release_time = 0.25f;
  s.clutch_engage_time = 0.6f;
  s.launch_rpm = 550.0f;
  // Launch blends the clutch across a band like this one and divides by its width, so the high end
  // must stay above the low end.
  s.launch_band_low = 550.0f;
  s.launch_band_high = 2800.0f;
  // Gearbox: reverse, then four gears.
  s.gear_count = 4.0f;
  // There is no neutral slot here: index 0 is reverse and gear g is at index g. The drive state's
  // own table is read at gear + 1 instead, so the two must not be indexed alike.
  const float ratios[] = {14.0f, 14.0f, 9.8f, 6.5f, 4.5f};
  std::copy(std::begin(ratios), std::end(ratios), s.gear_ratio);
  // The top gear has no upshift point and first gear no downshift point. The two sets need a wide
  // gap: leaving first at 75.0 scales the revs by 9.8 / 14 to 52.5, well above second gear's
  // downshift point of 20.5, so the box does not shift straight back.
  s.upshift_percent[1] = 75.0f;
  s.upshift_percent[2] = 75.8f;
  s.upshift_percent[3] = 80.2f;
  s.downshift_percent[2] = 20.5f;
  s.downshift_percent[3] = 20.9f;
  s.downshift_percent[4] = 20.5f;
  // Air, steering, mass.
  s.drag_coefficient = 0.6f;
  s.drag_area = 1.63f;
  s.downforce_front_coefficient = s.downforce_rear_coefficient = 1.2f;
  s.downforce_front_area = s.downforce_rear_area = 1.4f;
  s.steer_angle_standing = 40.0f;
  s.steer_angle_top_speed = 30.0f;
  s.ackermann_angle = 10.0f;
  s.steer_rate_standing = 60.0f;
  s.steer_return_standing = 100.0f;
  s.steer_rate_top_speed = 60.0f;
  s.steer_return_top_speed = 100.0f;
  s.centre_of_mass_x = 0.5f;
  s.centre_of_mass_y = 0.2f;
  s.centre_of_mass_z = 0.5f;
  s.gravity = 10.0f;
  s.tank_size = 50.0f;
  s.fuel_consumption = 17.5f;
  s.inertia_x = 2200.0f;
  s.inertia_y = 2200.0f;
  s.inertia_z = 1300.0f;
  // Every axle.
  Fill(s.spring_rate, axles, 50.0f);
  Fill(s.travel_length, axles, 0.2f);
  Fill(s.bump_damping, axles, 800.0f);
  Fill(s.rebound_damping, axles, 2000.0f);
  Fill(s.set1_peak_force, axles, 12.0f);
  Fill(s.set1_peak_angle, axles, 9.0f);
  Fill(s.set1_scale, axles, 0.9f);
  Fill(s.set1_spin_span, axles, 40.0f);
  Fill(s.set1_grip1_low, axles, 0.8f);
  Fill(s.set1_grip1_high, axles, 1.5f);
  Fill(s.set1_grip2_low, axles, 0.8f);
  Fill(s.set1_grip2_high, axles, 1.5f);
  Fill(s.set1_roll_coefficient, axles, 0.02f);
  Fill(s.set2_peak_force, axles, 12.0f);
  Fill(s.set2_peak_angle, axles, 9.0f);
  Fill(s.set2_scale, axles, 0.9f);
  Fill(s.set2_spin_span, axles, 30.0f);
  Fill(s.set2_grip1_low, axles, 0.45f);
  Fill(s.set2_grip1_high, axles, 1.1f);
  Fill(s.set2_grip2_low, axles, 0.45f);
  Fill(s.set2_grip2_high, axles, 1.1f);
  Fill(s.set2_roll_coefficient, axles, 0.1f);
  Fill(s.steer_percent, axles, 100.0f);
  Fill(s.slide_angle, axles, 20.0f);
  Fill(s.skid_start_angle, axles, 6.0f);
  Fill(s.skid_full_angle, axles, 17.0f);
  Fill(s.brake_share_left, axles, 80.0f);
  Fill(s.brake_share_right, axles, 80.0f);
  // Without an axle, the index axles - 1 below would be -1.
  if (axles > 0) {
    // This replaces the 80 just filled in for the first axle, so it has to come after the fills.
    s.brake_share_left[0] = s.brake_share_right[0] = 100.0f;
    s.steered[0] = 1;
    // The last axle takes the handbrake, whichever it is. On a one-axle vehicle that is also the
    // steered one.
    s.handbrake[axles - 1] = 1;
  }
  // The driven axle is the second, not the last: with three axles, axle 1 drives and axle 2 has
  // the handbrake. A single axle is left undriven.
  if (axles > 1) s.driven[1] = 1;
  // Brakes and contact.
  s.brake_force = 6.0f;
  s.brake_ramp_time = 1.0f;
  s.handbrake_force = 30.0f;
  s.handbrake_ramp_time = 0.7f;
  s.own_contact_coefficients = 1;
  s.own_friction = 0.32f;
  s.own_bounce = 1.0f;
  s.traction_gear = 20;
  // Visuals and the wheels' own bumps.
  s.visual_factor = 1.0f;
  s.occupant_protection = 1;
  s.exhaust_max_speed = 35.0f;
  s.exhaust_low = 0.2f;
  s.exhaust_high = 1.4f;
  s.spare_value_b = 3.0f;
  s.spare_value_c = -4.0f;
  s.spare_value_d = 2.0f;
  s.own_bumps = 1;
  s.bump_a_min = 10.0f;
  s.bump_a_max = 20.0f;
  s.bump_b_min = 1.0f;
  s.bump_b_max = 2.0f;
  s.bump_height = 0.02f;
  // Engine, gearbox and wheel damage.
  s.engine_divisor = 140.0f;
  s.engine_threshold = 20.0f;
  s.engine_max_health = 100.0f;
  s.engine_armour = 85.0f;
  s.min_power_factor = 0.5f;
  s.smoke_health_1 = 60.0f;
  s.smoke_health_2 = 30.0f;
  s.smoke_max_speed = 35.0f;
  s.gearbox_divisor = 100.0f;
  s.gearbox_threshold = 20.0f;
  s.gearbox_max_health = 100.0f;
  s.gearbox_armour = 75.0f;
  s.wheel_divisor = 100.0f;
  s.wheel_threshold = 30.0f;
  s.wheel_max_health = 100.0f;
  s.wheel_armour = 50.0f;
  s.max_wobble = 15.0f;
  s.wobble_health = 60.0f;
  // Part damage: divisor, threshold, maximum health, armour, limits (cm).
  s.body_divisor = 70.0f;
  s.body_threshold = 10.0f;
  s.body_armour = 30.0f;
  s.body_limit_x = s.body_limit_y = s.body_limit_z = 30.0f;
  // The parameters follow the field order of S_part_damage. All seven are float references, so the
  // compiler cannot catch two arguments that change places in a call.
  const auto set = [](float& d, float& t, float& h, float& a, float& x, float& y, float& z,
                      const S_part_damage& v) {
    d = v.divisor;
    t = v.threshold;
    h = v.max_health;
    a = v.armour;
    x = v.limit_x;
    y = v.limit_y;
    z = v.limit_z;
  };
  set(s.bumper_divisor, s.bumper_threshold, s.bumper_max_health, s.bumper_armour, s.bumper_limit_x,
      s.bumper_limit_y, s.bumper_limit_z, {100, 10, 100, 30, 10, 10, 30});
  set(s.glass_divisor, s.glass_threshold, s.glass_max_health, s.glass_armour, s.glass_limit_x,
      s.glass_limit_y, s.glass_limit_z, {30, 10, 100, 0, 5, 5, 5});
  s.glass_crack_health = 80.0f;
  // strcpy does not check the size: the arrays must hold the name and its terminator, 11
  // characters here and 12 for the alpha name.
  std::strcpy(s.crack_texture, "2ft19r.bmp");
  std::strcpy(s.crack_texture_alpha, "2ft19r+.bmp");
  // The lights are written out field by field, but end up with the same seven numbers as the plate
  // row below: 50, 10, 100, 20 and limits of 5.
  s.light_divisor = 50.0f;
  s.light_threshold = 10.0f;
  s.light_max_health = 100.0f;
  s.light_armour = 20.0f;
  s.light_break_health = 80.0f;
  s.light_limit_x = s.light_limit_y = s.light_limit_z = 5.0f;
  set(s.plate_divisor, s.plate_threshold, s.plate_max_health, s.plate_armour, s.plate_limit_x,
      s.plate_limit_y, s.plate_limit_z, {50, 10, 100, 20, 5, 5, 5});
  set(s.mirror_divisor, s.mirror_threshold, s.mirror_max_health, s.mirror_armour, s.mirror_limit_x,
      s.mirror_limit_y, s.mirror_limit_z, {50, 10, 100, 20, 5, 5, 5});
  set(s.wing_divisor, s.wing_threshold, s.wing_max_health, s.wing_armour, s.wing_limit_x,
      s.wing_limit_y, s.wing_limit_z, {50, 10, 100, 20, 10, 5, 10});
  set(s.door_divisor, s.door_threshold, s.door_max_health, s.door_armour, s.door_limit_x,
      s.door_limit_y, s.door_limit_z, {50, 10, 100, 20, 10, 5, 5});
  set(s.roof_divisor, s.roof_threshold, s.roof_max_health, s.roof_armour, s.roof_limit_x,
      s.roof_limit_y, s.roof_limit_z, {50, 10, 100, 20, 10, 5, 5});
  // Sounds: no names.
  s.wheelspin_start = 5.0f;
  s.wheelspin_full = 10.0f;
  s.skid_rise_rate = 2.5f;
  s.load_fall_threshold = 20.0f;
  // The result is returned by value, so a caller can overwrite fields without touching these
  // defaults.
  return s;
}
