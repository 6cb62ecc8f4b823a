// S_car_setup: one set-up level of a car model in the designer's units (kg,
// kW, rpm, degrees, km/h, percent, kN), its packed form the 4381-byte level
// blob, and the vehicle table "tables\vehicles.bin" that holds the levels of
// every model. docs/vehicle-table-format.md gives both layouts. Only
// C_vehicle::ApplyParams converts a set-up into simulation units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class C_car;

inline constexpr uint32_t kCarSetupBlobSize = 4381;
inline constexpr int kSetupGears = 11;  // index 0 reverse, 1..10 forward
inline constexpr int kSetupAxles = 10;
inline constexpr int kSetupBands = 5;  // band records of a group
inline constexpr int kSetupCollisions = 4;
inline constexpr int kSetupNameSize = 16;  // names keep at most 15 characters and a zero
inline constexpr int kInsideSoundNames = 40;
inline constexpr int kOutsideSoundNames = 41;

// Positions in the inside name list; the outside list has the simple engine
// loop at 3 and every later name one further on (kOutsideName).
enum : int {
  kSoundStarter = 0,
  kSoundEngineStop = 1,
  kSoundFailedStart = 2,
  kSoundBandGroup1 = 3,  // 5 names each
  kSoundBandGroup2 = 8,
  kSoundBandGroup3 = 13,
  kSoundIdle = 18,
  kSoundSpeed = 19,
  kSoundHorn = 20,        // then siren, handbrake, gear change 0 and 1, tyre skid, the unplayed
                          // loop, suspension hit, tyre burst and the spare name
  kSoundCollisionA = 30,  // 4 names
  kSoundCollisionB = 34,  // 4 names
  kSoundDoorOpens = 38,
  kSoundDoorCloses = 39,
};
inline constexpr int kOutsideSimpleLoop = 3;
inline constexpr int OutsideName(int inside_index) {
  return inside_index < kOutsideSimpleLoop ? inside_index : inside_index + 1;
}

// The 8 values of the band records of one group, each as an array by band.
struct S_setup_band_values {
  float pitch_low[kSetupBands] = {};
  float pitch_high[kSetupBands] = {};
  float revs_low[kSetupBands] = {};
  float revs_high[kSetupBands] = {};
  float fade_in_end[kSetupBands] = {};
  float fade_out_start[kSetupBands] = {};
  float volume_full_load[kSetupBands] = {};
  float volume_zero_load[kSetupBands] = {};
  bool operator==(const S_setup_band_values&) const = default;
};

// The values of one sound block (inside or outside), in record order.
struct S_setup_sound_values {
  S_setup_band_values band_group_1;
  uint8_t in_gear_only_1[kSetupBands] = {};
  S_setup_band_values band_group_2;
  uint8_t in_gear_only_2[kSetupBands] = {};
  S_setup_band_values band_group_3;
  float idle_revs_high = 0.0f;
  float idle_volume = 0.0f;
  float speed_pitch_low = 0.0f;
  float speed_pitch_high = 0.0f;
  float speed_low = 0.0f;
  float speed_fade_in_end = 0.0f;
  float speed_volume = 0.0f;
  float collision_bound[kSetupCollisions] = {};  // km/h
  uint8_t collision_skip[kSetupCollisions] = {};
  bool operator==(const S_setup_sound_values&) const = default;
};

struct S_car_setup {
  // ---- engine and gearbox ----
  float mass = 0.0f;
  float engine_power = 0.0f;
  float power_percent = 0.0f;
  float power_rpm = 0.0f;
  float max_rpm = 0.0f;
  float idle_rpm = 0.0f;
  float peak_torque = 0.0f;
  float idle_torque = 0.0f;
  float max_rpm_torque = 0.0f;
  float peak_torque_rpm_from = 0.0f;
  float peak_torque_rpm_to = 0.0f;
  float engine_braking = 0.0f;
  float engine_inertia = 0.0f;
  float clutch_capacity = 0.0f;
  float clutch_release_time = 0.0f;
  float clutch_engage_time = 0.0f;
  float launch_rpm = 0.0f;
  float launch_band_low = 0.0f;
  float launch_band_high = 0.0f;
  float gear_count = 0.0f;
  float gear_ratio[kSetupGears] = {};
  float upshift_percent[kSetupGears] = {};
  float downshift_percent[kSetupGears] = {};
  // ---- body, steering and fuel ----
  float drag_coefficient = 0.0f;
  float drag_area = 0.0f;
  float downforce_front_coefficient = 0.0f;
  float downforce_front_area = 0.0f;
  float downforce_rear_coefficient = 0.0f;
  float downforce_rear_area = 0.0f;
  float steer_angle_standing = 0.0f;
  float steer_angle_top_speed = 0.0f;
  float ackermann_angle = 0.0f;
  float steer_rate_standing = 0.0f;
  float steer_return_standing = 0.0f;
  float steer_rate_top_speed = 0.0f;
  float steer_return_top_speed = 0.0f;
  float centre_of_mass_x = 0.0f;
  float centre_of_mass_y = 0.0f;
  float centre_of_mass_z = 0.0f;
  float gravity = 0.0f;
  float tank_size = 0.0f;
  float fuel_consumption = 0.0f;
  // ---- per axle, from the front ----
  float spring_rate[kSetupAxles] = {};
  float travel_length[kSetupAxles] = {};
  float bump_damping[kSetupAxles] = {};
  float rebound_damping[kSetupAxles] = {};
  int32_t tyre_key[kSetupAxles] = {};
  float set1_peak_force[kSetupAxles] = {};
  float set1_peak_angle[kSetupAxles] = {};
  float set1_scale[kSetupAxles] = {};
  float set1_spin_span[kSetupAxles] = {};
  float set1_grip1_low[kSetupAxles] = {};
  float set1_grip1_high[kSetupAxles] = {};
  float set1_grip2_low[kSetupAxles] = {};
  float set1_grip2_high[kSetupAxles] = {};
  float set1_roll_coefficient[kSetupAxles] = {};
  float set2_peak_force[kSetupAxles] = {};
  float set2_peak_angle[kSetupAxles] = {};
  float set2_scale[kSetupAxles] = {};
  float set2_spin_span[kSetupAxles] = {};
  float set2_grip1_low[kSetupAxles] = {};
  float set2_grip1_high[kSetupAxles] = {};
  float set2_grip2_low[kSetupAxles] = {};
  float set2_grip2_high[kSetupAxles] = {};
  float set2_roll_coefficient[kSetupAxles] = {};
  float steer_percent[kSetupAxles] = {};
  uint8_t driven[kSetupAxles] = {};
  uint8_t steered[kSetupAxles] = {};
  uint8_t handbrake[kSetupAxles] = {};
  float brake_share_left[kSetupAxles] = {};
  float brake_share_right[kSetupAxles] = {};
  float slide_angle[kSetupAxles] = {};
  float skid_start_angle[kSetupAxles] = {};
  float skid_full_angle[kSetupAxles] = {};
  // ---- brakes, contact, options, exhaust ----
  float inertia_y = 0.0f;
  float inertia_z = 0.0f;
  float inertia_x = 0.0f;
  float brake_force = 0.0f;
  float brake_ramp_time = 0.0f;
  float handbrake_force = 0.0f;
  float handbrake_ramp_time = 0.0f;
  uint8_t own_contact_coefficients = 0;
  float own_friction = 0.0f;
  float own_bounce = 0.0f;
  int32_t traction_gear = 0;
  uint8_t abs = 0;
  uint8_t stability_assist = 0;
  uint8_t drive_mode_flag = 0;
  float visual_factor = 0.0f;
  uint8_t occupant_protection = 0;
  int32_t exhaust_particle = 0;
  float exhaust_max_speed = 0.0f;
  float exhaust_low = 0.0f;
  float exhaust_high = 0.0f;
  float spare_value_a = 0.0f;
  float spare_value_b = 0.0f;
  float spare_value_c = 0.0f;
  float spare_value_d = 0.0f;
  uint8_t own_bumps = 0;
  // ---- wheel bumps, engine, gearbox and wheel damage ----
  float bump_a_max = 0.0f;
  float bump_a_min = 0.0f;
  float bump_b_max = 0.0f;
  float bump_b_min = 0.0f;
  float bump_height = 0.0f;
  float engine_divisor = 0.0f;
  float engine_threshold = 0.0f;
  float engine_max_health = 0.0f;
  float engine_armour = 0.0f;
  float min_power_factor = 0.0f;
  float smoke_health_1 = 0.0f;
  float smoke_health_2 = 0.0f;
  float smoke_max_speed = 0.0f;
  int32_t smoke_particle_1 = 0;
  int32_t smoke_particle_2 = 0;
  float gearbox_divisor = 0.0f;
  float gearbox_threshold = 0.0f;
  float gearbox_max_health = 0.0f;
  float gearbox_armour = 0.0f;
  float wheel_divisor = 0.0f;
  float wheel_threshold = 0.0f;
  float wheel_max_health = 0.0f;
  float wheel_armour = 0.0f;
  float max_wobble = 0.0f;
  float wobble_health = 0.0f;
  // ---- deformable parts by kind, lights, engine load ----
  float body_divisor = 0.0f;
  float body_threshold = 0.0f;
  float body_armour = 0.0f;
  float body_limit_x = 0.0f;
  float body_limit_y = 0.0f;
  float body_limit_z = 0.0f;
  float bumper_divisor = 0.0f;
  float bumper_threshold = 0.0f;
  float bumper_max_health = 0.0f;
  float bumper_armour = 0.0f;
  float bumper_limit_x = 0.0f;
  float bumper_limit_y = 0.0f;
  float bumper_limit_z = 0.0f;
  float glass_divisor = 0.0f;
  float glass_threshold = 0.0f;
  float glass_max_health = 0.0f;
  float glass_armour = 0.0f;
  float glass_limit_x = 0.0f;
  float glass_limit_y = 0.0f;
  float glass_limit_z = 0.0f;
  float glass_crack_health = 0.0f;
  char crack_texture[kSetupNameSize] = {};
  char crack_texture_alpha[kSetupNameSize] = {};
  float light_divisor = 0.0f;
  float light_threshold = 0.0f;
  float light_max_health = 0.0f;
  float light_break_health = 0.0f;
  float light_armour = 0.0f;
  float light_limit_x = 0.0f;
  float light_limit_y = 0.0f;
  float light_limit_z = 0.0f;
  float plate_divisor = 0.0f;
  float plate_threshold = 0.0f;
  float plate_max_health = 0.0f;
  float plate_armour = 0.0f;
  float plate_limit_x = 0.0f;
  float plate_limit_y = 0.0f;
  float plate_limit_z = 0.0f;
  float mirror_divisor = 0.0f;
  float mirror_threshold = 0.0f;
  float mirror_max_health = 0.0f;
  float mirror_armour = 0.0f;
  float mirror_limit_x = 0.0f;
  float mirror_limit_y = 0.0f;
  float mirror_limit_z = 0.0f;
  float wing_divisor = 0.0f;
  float wing_threshold = 0.0f;
  float wing_max_health = 0.0f;
  float wing_armour = 0.0f;
  float wing_limit_x = 0.0f;
  float wing_limit_y = 0.0f;
  float wing_limit_z = 0.0f;
  float door_divisor = 0.0f;
  float door_threshold = 0.0f;
  float door_max_health = 0.0f;
  float door_armour = 0.0f;
  float door_limit_x = 0.0f;
  float door_limit_y = 0.0f;
  float door_limit_z = 0.0f;
  float roof_divisor = 0.0f;
  float roof_threshold = 0.0f;
  float roof_max_health = 0.0f;
  float roof_armour = 0.0f;
  float roof_limit_x = 0.0f;
  float roof_limit_y = 0.0f;
  float roof_limit_z = 0.0f;
  float wheelspin_start = 0.0f;
  float wheelspin_full = 0.0f;
  float skid_rise_rate = 0.0f;
  float load_rise_threshold = 0.0f;
  float load_fall_threshold = 0.0f;
  float load_rise_rate = 0.0f;
  float load_fall_rate = 0.0f;
  // ---- sounds: the inside set plays while the camera is inside the car ----
  char inside_names[kInsideSoundNames][kSetupNameSize] = {};
  S_setup_sound_values inside;
  char outside_names[kOutsideSoundNames][kSetupNameSize] = {};
  float outside_simple_pitch_low = 0.0f;
  float outside_simple_pitch_high = 0.0f;
  float outside_simple_fade_revs = 0.0f;
  float outside_simple_volume = 0.0f;
  S_setup_sound_values outside;

  bool operator==(const S_car_setup&) const = default;
};

// The four car damage values of a blob (offsets 1660 to 1675) as stored:
// the two speeds in km/h.
struct S_setup_car_damage {
  float speed_threshold = 0.0f;  // km/h
  float minimum = 0.0f;          // km/h
  float max_health = 0.0f;
  float factor = 0.0f;
  bool operator==(const S_setup_car_damage&) const = default;
};

// ---- the blob, field by field ----
// Reads a blob. Bytes past the end of a short blob read as zero; bytes past
// 4381 are not read. Names stop at their zero or at 15 characters.
void DecodeCarSetup(std::span<const uint8_t> blob, S_car_setup& setup, S_setup_car_damage& damage);
// The 4381-byte blob of a set-up, its car damage values and the sound model
// marker (byte 1992, ignored when read).
std::vector<uint8_t> EncodeCarSetup(const S_car_setup& setup, const S_setup_car_damage& damage,
                                    uint8_t sound_marker);

// Fills the set-up from a blob and sets the car's four body damage values,
// converting the two speeds into impulses with the blob's own mass
// (km/h x mass / 3.6).
void ReadCarSetup(C_car& car, std::span<const uint8_t> blob, S_car_setup& setup);
// The exact inverse: the blob of the set-up with the car's four body damage
// values (impulse x 3.6 / mass; 0 for a mass of 0) and the sound model
// marker, 1 when the car's vehicle lacks feature bit 0x20 (detailed sounds).
std::vector<uint8_t> WriteCarSetup(const C_car& car, const S_car_setup& setup);

// ---- the vehicle table "tables\vehicles.bin" ----
inline constexpr char kVehicleTableFile[] = "tables\\vehicles.bin";
inline constexpr uint32_t kVehicleTableVersion = 1;
inline constexpr uint32_t kVehicleNameSize = 32;

// One model entry: its name and the blobs of its levels.
struct S_vehicle_table_entry {
  std::string name;
  std::vector<std::vector<uint8_t>> levels;
};

enum class E_vehicle_table_result { kOk, kBadVersion, kDamaged };

// Appends the level blobs of every entry whose name, in upper case, equals
// the model name, in file order. A damaged file (a count or size reaching
// past what is left, an entry size below its name) appends nothing.
E_vehicle_table_result FindVehicleLevels(std::span<const uint8_t> file, const std::string& model,
                                         std::vector<std::vector<uint8_t>>& levels);
// The file of the entries; names longer than 31 characters are cut.
std::vector<uint8_t> WriteVehicleTable(const std::vector<S_vehicle_table_entry>& entries);
