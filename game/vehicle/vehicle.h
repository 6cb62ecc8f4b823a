// C_vehicle: the driving simulation of one car (engine, wheels, body,
// doors, lights, sounds), held by value inside C_car. It knows its holder
// only through an untyped owner and the owner hooks; it learns its model once
// (BindModel) and its tuning from a set-up (S_car_setup, ApplyParams). Units:
// metres, kilograms, newtons, radians, seconds, engine revolutions per second.
// A model binds with at most kMaxVehicleAxles axles, and every entry of
// `wheels` names a wheel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/navigation/collision_world.h"
#include "game/vehicle/car_setup_record.h"
#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;
class Y3D_frame;
class Y3D_material;
class Y3D_mesh_object;
struct S_y3d_vertex;
class Y3D_texture;
class Y3D_visual;

// Bits of the light word.
enum : uint32_t {
  kLightIndicatorLeft = 0x01,
  kLightIndicatorRight = 0x02,
  kLightIndicatorHold = 0x08,  // the indicators follow the steering
  kLightBeaconLeft = 0x10,
  kLightBeaconRight = 0x20,
  kLightOn = 0x80,  // the beacons alternate
  kLightBrake = 0x100,
  kLightBrakeAuto = 0x800,  // the brake lamps follow the brake
  kLightReverse = 0x1000,
  kLightReverseAuto = 0x8000,  // the reverse lamps follow the gear
  kLightMain = 0x10000,
  kLightModeMask = 0xFF00000,  // cast bits: projectors and dynamic lights by lamp group
  kLightBlinkPhase = 0x10000000,
  kLightBeaconPhase = 0x20000000,
};

// The set-up record's per-axle arrays hold this many axles; larger models are refused.
inline constexpr int32_t kMaxVehicleAxles = kSetupAxles;

// Bits of a wheel's flag word that the set-up writes.
enum : uint32_t {
  kWheelSteered = 0x1,
  kWheelDriven = 0x2,
  kWheelHandbrake = 0x4,
  kWheelBandStrip = 0x200,  // carries a band strip that follows it
};

// Bits of a wheel's flag word that the simulation keeps.
enum : uint32_t {
  kWheelTouching = 0x8,
  kWheelSkidding = 0x10,
  kWheelLocked = 0x20,
  kWheelBumpStop = 0x40,  // on the bump stop: its impulse was applied
  kWheelSpinning = 0x80,
  kWheelHardSlide = 0x100,      // more than 0.6 sideways at over 15 m/s
  kWheelCountedDriven = 0x200,  // counted as driven by the drive train
  kWheelTrackOn = 0x2000,       // a tyre track is being laid
  kWheelRollingForward = 0x10000,
  kWheelPlatform = 0x1000000,           // stands on a platform element
  kWheelDamagedThisFrame = 0x10000000,  // health lost in this frame; the late step clears it
  kWheelRestHeld = 0x20000000,          // held on its last ground plane by the resting projection
  kWheelLost = 0x40000000,
  kWheelPunctured = 0x80000000,
};

// The feature mask (`features`): what the vehicle simulates and shows.
inline constexpr uint32_t kFeaturesDefault = 0xdfff;
inline constexpr uint32_t kFeatureDownforce = 0x8;
inline constexpr uint32_t kFeatureBodyCollisions = 0x10;
inline constexpr uint32_t kFeatureDetailedSounds = 0x20;  // bump and handbrake sounds too
inline constexpr uint32_t kFeatureLamps = 0x80;           // within 150 m of the camera
inline constexpr uint32_t kFeatureProjectors = 0x100;     // within 100 m
inline constexpr uint32_t kFeatureParticles = 0x200;
inline constexpr uint32_t kFeatureCollideEverySubStep = 0x400;
inline constexpr uint32_t kFeatureWheelQueries = 0x800;  // a ground query per wheel
inline constexpr uint32_t kFeatureDynLights = 0x1000;    // the player's own car within 100 m
inline constexpr uint32_t kFeatureDamage = 0x4000;       // engine and gearbox health count
inline constexpr uint32_t kFeatureDeform = 0x8000;

// Bits of `vehicle_options`, set by the holder.
enum : uint32_t {
  kVehicleNoTracks = 0x1,  // no tyre-track segments, no wheel-width texts
  kVehicleAnyModel = 0x2,  // no seats or wheels needed, missing AI00/AI01 allowed
};

// Bits of `state_flags`.
enum : uint32_t {
  kVehicleAwake = 0x1,
  kVehicleAtRest = 0x2,
  kVehicleDriveBlocked = 0x4,
  kVehicleAirborne = 0x8,
  kVehicleBrakeHold = 0x1000000,
  kVehiclePlatformContact = 0x2000000,
  kVehicleFrozen = 0x10000000,
};

// A collision hit handed to the hooks: an S_coll_element or an S_coll_volume.
using S_coll_hit = void;

// A special collision frame's switch.
struct S_volume_switch {
  uint32_t mask = 64;
  uint8_t on = 1;
};

// The owner hooks, each called with the owner first and only when set.
struct S_vehicle_hooks {
  using ApplyContactImpulse = void (*)(void* owner, const S_coll_hit* element,
                                       const S_vector& point, const S_vector& impulse,
                                       const S_vector& normal, float own_mass);
  using OnRigidContact = void (*)(void* owner, const S_coll_hit* element, const S_vector& point,
                                  const S_vector& own_velocity, const S_vector& normal);
  using GetContactBody = bool (*)(void* owner, const S_coll_hit* element, const S_vector& point,
                                  const S_vector& normal, S_vector* offset,
                                  S_vector* point_velocity, float* mass, S_vector* inertia_term,
                                  float* impulse_factor, uint8_t* push);
  using IsRigidContact = bool (*)(void* owner, const S_coll_hit* element, int32_t contact_flag);
  using OnImpact = void (*)(void* owner, const S_vector& impulse, const S_vector& largest_impulse,
                            const S_vector& point, float radius, const S_vector& point_velocity,
                            C_actor* other, const S_coll_hit* element, int32_t zero);
  using OnPartBroken = bool (*)(void* owner, int32_t part, const S_vector& velocity, void* context);
  using OnWheelBroken = bool (*)(void* owner, int32_t wheel, const S_vector& velocity,
                                 void* unused);
  using OnGlassBroken = void (*)(void* owner, int32_t part, const S_vector& direction,
                                 const char* sound);
  using Seat = void (*)(void* owner, Y3D_frame* seat);
  using OnChange = void (*)(void* owner);
  using FilterPartContact = const S_coll_hit* (*)(void* owner, const S_coll_hit* element,
                                                  const S_vector& point, const S_vector& normal);
  using FilterWheelContact = const S_coll_hit* (*)(void* owner, const S_coll_hit* element,
                                                   int32_t wheel);
  using OnPartHit = void (*)(void* owner, Y3D_frame* part, int32_t kind, const S_vector& point,
                             const S_vector& strength, bool dented);
  using OnBodyRestored = void (*)(void* owner);
  using Volume = void (*)(void* owner, Y3D_frame* frame, S_volume_switch* sw, int32_t index);

  ApplyContactImpulse apply_contact_impulse = nullptr;
  OnRigidContact on_rigid_contact = nullptr;
  GetContactBody get_contact_body = nullptr;
  IsRigidContact is_rigid_contact = nullptr;
  OnImpact on_impact = nullptr;
  OnPartBroken on_part_broken = nullptr;
  OnWheelBroken on_wheel_broken = nullptr;
  OnGlassBroken on_glass_broken = nullptr;
  Seat seat = nullptr;  // no setter: never set
  OnChange on_change = nullptr;
  FilterPartContact filter_part_contact = nullptr;
  FilterWheelContact filter_wheel_contact = nullptr;
  OnPartHit on_part_hit = nullptr;
  OnBodyRestored on_body_restored = nullptr;
  Volume volume = nullptr;  // no setter: never set
};

// A tyre-track segment of a wheel's ring (tyre tracks).
struct S_track_segment {
  Y3D_frame* frame = nullptr;
  Y3D_frame* joint = nullptr;
  uint8_t started = 0;
  uint8_t no_joint = 0;  // begins a track: no joint to the previous segment
  uint8_t joint_shown = 0;
};

// One wheel, made by the binding from a "WH*" frame; the chain owns them.
struct S_vehicle_wheel {
  std::string name;
  Y3D_frame* wheel_frame = nullptr;
  Y3D_frame* hub_frame = nullptr;  // ".DWHR*" or ".DWHL*"
  float wheel_offset_x = 0.0f;
  S_vector mount{0, 0, 0};  // hub rest position, body coordinates; y the top of travel
  S_vector centre{0, 0, 0};
  S_vector contact_point{0, 0, 0};
  S_vector suspension_force{0, 0, 0};
  S_vector contact_normal{0, 0, 0};
  S_vector ground_velocity{0, 0, 0};
  S_vector roll_dir{0, 0, 0};
  S_vector travel{0, 0, 0};
  S_vector rest_drift{0, 0, 0};
  S_vector tyre_force{0, 0, 0};
  float spring_rate = 0.0f;
  float travel_length = 0.0f;
  float spring_force = 0.0f;
  float extension = 0.0f;
  float bump_damping = 0.0f;
  float rebound_damping = 0.0f;
  float long_grip = 0.0f;
  float lat_grip = 0.0f;
  int32_t tyre_key = 0;
  int32_t tyre_index = 0;  // g_tyre_table; 0 "user" (own sets), -1 none
  int32_t curve_index = -1;
  int32_t surface = 0;  // material of the ground
  // Own grip set 1 (a sound tyre) with the spin blend state.
  float set1_peak_force = 0.0f;
  float set1_peak_angle = 0.0f;
  float set1_scale = 0.0f;
  float spin_span = 0.0f;
  float blend = 0.0f;
  float blend_rate = 0.0f;
  float set1_grip1_span = 0.0f;
  float set1_grip1_high = 0.0f;
  float set1_grip2_span = 0.0f;
  float set1_grip2_high = 0.0f;
  float set1_roll_coefficient = 0.0f;
  // Own grip set 2 (a punctured tyre).
  float set2_peak_force = 0.0f;
  float set2_peak_angle = 0.0f;
  float set2_scale = 0.0f;
  float set2_spin_span = 0.0f;
  float set2_grip1_span = 0.0f;
  float set2_grip1_high = 0.0f;
  float set2_grip2_span = 0.0f;
  float set2_grip2_high = 0.0f;
  float set2_roll_coefficient = 0.0f;
  float slide_sine = 0.0f;
  float radius = 0.0f;
  float flat_radius = 0.0f;
  float spin_angle = 0.0f;
  float brake_share = 0.0f;
  float steer_share = 0.0f;
  uint32_t flags = 0;
  const S_coll_hit* contact_element = nullptr;
  // The element's flag word when it was hit: a wheel held on its last plane
  // never reads an element that a tree reload may have freed since.
  uint32_t contact_element_flags = 0;
  std::vector<S_track_segment> track_ring;
  float width = 0.0f;
  S_vector track_edge_left{0, 0, 0};
  S_vector track_edge_right{0, 0, 0};
  S_vector track_dir{0, 0, 0};
  S_vector track_start{0, 0, 0};
  int32_t track_index = 0;
  float slide_angle = 0.0f;
  float skid_start_angle = 0.0f;
  float skid_full_angle = 0.0f;
  float deflection[2] = {};
  float max_wobble = 0.0f;
  float wobble = 0.0f;
  float wheel_health = 0.0f;
  float wheel_max_health = 0.0f;
  float wheel_armour = 0.0f;
  float wheel_divisor = 0.0f;
  float wheel_threshold = 0.0f;
  float wobble_health = 0.0f;
  float bump_a_min = 0.0f;
  float bump_a_max = 0.0f;
  float bump_b_min = 0.0f;
  float bump_b_max = 0.0f;
  float bump_height = 0.0f;
  float bump_period_a = 0.0f;
  float bump_period_b = 0.0f;
  float bump_offset = 0.0f;
  float bump_level = 0.0f;
  float bump_distance = 0.0f;
  float particle_time = 0.0f;  // ms
  S_vehicle_wheel* next = nullptr;
};

// Driven by the set-up, or counted as driven for its band strip.
inline bool WheelIsDriven(const S_vehicle_wheel& w) {
  return (w.flags & (uint32_t{kWheelDriven} | uint32_t{kWheelCountedDriven})) != 0;
}

// ---- records of the binding's lists ----
struct S_vehicle_seat {
  S_vector position{0, 0, 0};   // body coordinates
  S_vector direction{0, 0, 0};  // the seat frame's z axis
  float weight = 0.0f;          // occupant load in kg
  struct S_vehicle_door* door = nullptr;
};
// A door and its window (doors and windows).
enum : uint16_t {
  kDoorMoving = 0x2,
  kDoorSwingA = 0x4,  // with kDoorSwingB: the swing direction
  kDoorSwingB = 0x8,
};
struct S_vehicle_door {
  Y3D_frame* frame = nullptr;
  S_quat rest_rotation{1, 0, 0, 0};
  S_vector hinge{0, 0, 0};  // body coordinates; x < 0 on the left
  float angle = 0.0f;
  float target_angle = 0.0f;
  float max_angle = 0.0f;
  float swing_speed = 0.0f;
  uint16_t flags = 0;
  Y3D_frame* window_frame = nullptr;
  float window_x = 0.0f;
  float window_top = 0.0f;
  float window_z = 0.0f;
  float window_pos_x = 0.0f;
  float window_pos_y = 0.0f;
  float window_bottom = 0.0f;
  float window_speed = 0.0f;
  int32_t window_part = -1;  // deform_parts index of the glass, -1 none
  uint8_t window_moving = 0;
  uint8_t window_down = 0;
};
struct S_vehicle_ballast {
  S_vector position{0, 0, 0};
  S_vector direction{0, 0, 0};
  float weight = 0.0f;
};
struct S_vehicle_exhaust {
  S_vector position{0, 0, 0};   // body coordinates
  S_vector direction{0, 0, 0};  // the frame's z axis
};
struct S_band_strip {
  Y3D_frame* frame = nullptr;
  float rest_length = 0.0f;
  uint16_t wheel_index = 0;
  uint16_t band_flags = 0;  // 0x1: follows its wheel
};
struct S_vehicle_axis_link {
  Y3D_frame* frame = nullptr;
  int32_t axle = 0;
  S_vector anchor{0, 0, 0};
  uint8_t left = 0;
  uint8_t turn_hub = 0;
};
// A lamp (lights): bit 31 of its flags marks a lamp of a projector pair
// (it can hang loose), bit 0 a broken lamp.
inline constexpr uint32_t kLampOfPair = 0x80000000u;
inline constexpr uint32_t kLightBroken = 0x1u;
struct S_vehicle_light {
  Y3D_frame* frame = nullptr;
  Y3D_frame* glow = nullptr;
  Y3D_visual* projector = nullptr;
  Y3D_frame* dyn_light = nullptr;
  int32_t kind = 0;
  uint32_t flags = 0;
  uint16_t part_index = 0xffff;
  int32_t pair_index = -1;
  float health = 0.0f;
};
// The pictures of a projector pair's housing: whole, and hanging loose from
// side 2 or from side 1; and the power of its light whole and hanging.
enum : int32_t { kPairNormalPose = 0, kPairHangingSide2 = 1, kPairHangingSide1 = 2 };
inline constexpr float kPairWholePower = 2.0f;
inline constexpr float kPairHangingPower = 1.0f;
struct S_light_pair {
  Y3D_frame* frame = nullptr;
  Y3D_visual* projector = nullptr;
  Y3D_frame* dyn_light = nullptr;
  Y3D_texture* textures[3] = {};
  uint32_t flags = 0;
};
// A deformable part (damage and deformation): a visual whose user text
// carries a "[DEFORM ...]" tag.
enum : int16_t {
  kPartBody = 1,
  kPartBumper = 2,
  kPartGlass = 3,
  kPartMirror = 4,
  kPartLight = 5,
  kPartWing = 6,
  kPartPlate = 7,  // "SPZ"
  kPartDoor = 8,
  kPartRoof = 9,
};
// Bits of a part's flags.
enum : int16_t {
  kPartBroken = 0x1,  // torn off or shattered
  kPartHitThisFrame = 0x2,
};
struct S_deform_part {
  Y3D_frame* frame = nullptr;
  Y3D_mesh_object* mesh = nullptr;  // the visual's own copy, dented in place
  Y3D_material* crack_material = nullptr;
  int16_t kind = 0;
  int16_t flags = 0;
  float divisor = 0.0f;  // impulses
  float threshold = 0.0f;
  float max_health = 0.0f;
  float crack_health = 0.0f;
  float health = 0.0f;
  float armour = 0.0f;  // percent
  float limit[3] = {};  // metres along the part's x, y, z
};
// The body collision tree (vehicle collisions).
struct S_vehicle_coll_sphere {
  Y3D_frame* frame = nullptr;
  S_vector local_centre{0, 0, 0};
  float radius = 0.0f;
  S_vector motion{0, 0, 0};      // of the collision pass
  S_vector prev_world{0, 0, 0};  // world centre at the start of the pass
  int32_t scrape_ms = 0;         // scraping toward the next scrape effect
};
struct S_vehicle_coll_node {
  Y3D_frame* frame = nullptr;
  S_vector local_centre{0, 0, 0};
  float radius = 0.0f;
  uint8_t has_volume = 0;
  S_vector motion{0, 0, 0};
  S_vector prev_world{0, 0, 0};
  S_vector box_min{0, 0, 0};
  S_vector box_max{0, 0, 0};
  std::vector<S_vehicle_coll_sphere> spheres;
  std::vector<S_vehicle_coll_node> children;
};

// The sound parameter block of one emitter set (inside or outside), in
// simulation units: revs in rev/s, speeds in m/s, volumes 0..1.
inline constexpr int kVehicleSoundBands = kSetupBands;
struct S_vehicle_band_params {
  float pitch_low[kVehicleSoundBands] = {};
  float pitch_high[kVehicleSoundBands] = {};
  float revs_low[kVehicleSoundBands] = {};
  float revs_high[kVehicleSoundBands] = {};
  float fade_in_end[kVehicleSoundBands] = {};
  float fade_out_start[kVehicleSoundBands] = {};
  float volume_full_load[kVehicleSoundBands] = {};
  float volume_zero_load[kVehicleSoundBands] = {};
  uint8_t in_gear_only[kVehicleSoundBands] = {};  // groups 1 and 2
};
struct S_vehicle_sound_params {
  float simple_pitch_low = 0.0f;  // the simple engine loop (outside only)
  float simple_pitch_high = 0.0f;
  float simple_fade_revs = 0.0f;
  float simple_volume = 0.0f;
  S_vehicle_band_params band_group[3];
  float idle_revs_high = 0.0f;
  float idle_revs_low = 0.0f;
  float idle_volume = 0.0f;
  float speed_pitch_low = 0.0f;
  float speed_pitch_high = 0.0f;
  float speed_low = 0.0f;
  float speed_high = 0.0f;
  float speed_fade_in_end = 0.0f;
  float speed_volume = 0.0f;
  float flat_pitch_low = 0.0f;
  float flat_pitch_high = 0.0f;
  float flat_speed_low = 0.0f;
  float flat_speed_high = 0.0f;
  float flat_fade_in_end = 0.0f;
  float flat_volume = 0.0f;
  float collision_bounds[kSetupCollisions] = {};  // impulses
  uint8_t collision_skip[kSetupCollisions] = {};
};

// ---- the fields of the simulation, grouped by area; each area's operations
// live in their own file (vehicle_<area>.cpp). Fields join their area as its
// behaviour is built. ----

// Set-up values written by ApplyParams (vehicle_params.cpp).
struct S_vehicle_param_state {
  uint8_t occupant_protection = 1;
  float visual_factor = 0.0f;
  float spare_value_a = 0.0f;
  float spare_value_b = 0.0f;
  float spare_value_c = 0.0f;
  uint32_t spare_value_d = 0;  // the set-up float's 32 bits
  float power_revs_copy = 0.0f;
  float top_speed = 0.0f;
  float setup_mass = 0.0f;
  float com_fraction[3] = {};
  float engine_power = 0.0f;
  float power_share = 0.0f;
  float stall_revs = 0.0f;
  float brake_total = 0.0f;
  float wheelspin_start_speed = 0.0f;
  float wheelspin_full_speed = 0.0f;
  float skid_rise_rate = 0.0f;
  float smoke_health_1 = 0.0f;
  float smoke_health_2 = 0.0f;
  float smoke_max_speed = 0.0f;
  int32_t smoke_particle_1 = 0;
  int32_t smoke_particle_2 = 0;
  int32_t exhaust_particle = 0;
  float exhaust_max_speed = 0.0f;
  float exhaust_low = 0.0f;
  float exhaust_high = 0.0f;
  float steer_angle_standing = 0.0f;
  float steer_angle_top_speed = 0.0f;
  float steer_rate_standing = 0.0f;
  float steer_return_standing = 0.0f;
  float steer_rate_top_speed = 0.0f;
  float steer_return_top_speed = 0.0f;
  float ackermann_angle = 0.0f;
  float drag_coefficient = 0.0f;
  float drag_area = 0.0f;
  float downforce_front_coefficient = 0.0f;
  float downforce_front_area = 0.0f;
  float downforce_rear_coefficient = 0.0f;
  float downforce_rear_area = 0.0f;
};

// Controls (vehicle_controls.cpp). The setters only store; the step
// consumes the values once per frame. Values the game init resets start as
// it leaves them, so an unplaced vehicle steps sanely.
struct S_vehicle_control_state {
  S_vector steer_target_point{0, 0, 0};  // world point steered at while steer_to_target
  uint8_t steer_to_target = 0;
  float steer_linearity = 0.5f;  // k of the steering shape: 1 linear, 0 quadratic
  float clutch_linearity = 0.5f;
  float throttle[2] = {};      // only [0] carries a value
  float handbrake_max = 0.0f;  // N
  float handbrake_ramp_time = 0.0f;
  float handbrake_held = 0.0f;  // s
  float throttle_prev[2] = {};  // the previous step's throttle_used (kick-down)
  float brake_max = 0.0f;       // N
  float brake_ramp_time = 0.0f;
  float brake_held = 0.0f;  // s
  float handbrake = 0.0f;   // N on the handbrake wheels
  uint8_t steer_direct = 0;
  uint8_t throttle_direct = 0;  // the player's throttle is analog; no step reads it
  uint8_t brake_direct = 0;
  uint8_t clutch_direct = 0;
  float ramp_step = 0.0f;  // s: the last step's length, added to held pedals per call
  float brake = 0.0f;      // 0..1
  float clutch_target = 1.0f;
  float clutch_pedal = 1.0f;
  float steer_max = 0.0f;       // rad, falls with speed
  float steer_target = 0.0f;    // rad
  float steer_angle = 0.0f;     // rad, the wheels' angle
  float speed_limit = 1000.0f;  // m/s
  float ackermann_share = 0.0f;
  uint8_t handbrake_locks = 0;  // the handbrake locks its wheels outright
  int32_t freeze_count = 0;     // the use count
  uint8_t driver_present = 0;
};

// Bits of `clutch_state`.
enum : uint32_t {
  kClutchEngaging = 0x1,   // ramps up at clutch_engage_rate
  kClutchReleasing = 0x2,  // ramps down for a gear change; at 0 the requested gear engages
  kClutchLaunching = 0x4,  // launch control sets the clutch
  kClutchLaunchHold = 0x8,
  kClutchIdle = 0x10,       // the engine is at idle
  kClutchAutomatic = 0x20,  // an automatic clutch is present
};

// Drive train (vehicle_drive.cpp). Per-gear arrays are indexed gear + 1:
// reverse, neutral, then gears 1 to 10.
inline constexpr int kVehicleGearSlots = 12;
struct S_vehicle_drive_state {
  float fuel = 0.0f;
  float tank_size = 0.0f;
  float fuel_use = 0.0f;
  int32_t drive_mode = 0;  // 0 or 2
  int32_t traction_gear = 0;
  uint8_t abs = 0;
  uint8_t stability_assist = 0;
  uint8_t auto_gearbox = 0;
  float driven_count = 0.0f;
  float idle_revs = 0.0f;
  float max_revs = 0.0f;
  float power_revs = 0.0f;
  float plateau_start_revs = 0.0f;
  float plateau_end_revs = 0.0f;
  float torque_idle = 0.0f;
  float torque_peak = 0.0f;
  float torque_power = 0.0f;
  float torque_at_max_revs = 0.0f;
  float engine_braking = 0.0f;
  float engine_inertia = 0.0f;
  float idle_throttle = 0.0f;
  float clutch_capacity = 0.0f;
  float clutch_engage_rate = 0.0f;
  float clutch_release_rate = 0.0f;
  float launch_revs = 0.0f;
  float launch_band_low = 0.0f;
  float launch_band_high = 0.0f;
  int32_t gear_count = 0;
  float gear_ratio[kVehicleGearSlots] = {};
  float upshift_revs[kVehicleGearSlots] = {};
  float downshift_revs[kVehicleGearSlots] = {};
  float drive_wheel_circumference = 0.0f;
  float drive_wheel_radius = 0.0f;
  float load_zero_torque = 0.0f;
  float load_full_torque = 0.0f;
  float load_rise_rate = 0.0f;
  float load_fall_rate = 0.0f;
  // ---- the running drive train ----
  float drive_factor = 1.0f;  // raised by the car on climbs
  uint8_t torque_split = 0;   // drive shared by the driven wheels' grip
  float shift_timer = 0.0f;   // s an automatic reverse/forward condition has held
  float engine_load = 0.0f;   // 0..1, smoothed, for the engine sound
  float throttle_used[2] = {};
  float engine_revs = 0.0f;  // rev/s
  float engine_revs_prev = 0.0f;
  uint8_t wheelspin = 0;           // a driven wheel spun in this frame
  uint8_t drive_contact = 0;       // a driven wheel touched in the last sub-step
  float wheel_load_torque = 0.0f;  // sum of the touching driven wheels' long_grip x radius
  int32_t gear = 1;                // -1 reverse, 0 neutral, 1..gear_count
  int32_t gear_requested = 1;
  float launch_engagement = -1.0f;  // -1: none
  float clutch = 1.0f;              // effective engagement 0..1
  uint32_t clutch_state = kClutchAutomatic;
};

// Where the body stands: position and axes, world.
struct S_vehicle_body_pose {
  S_vector position{0, 0, 0};
  S_vector axis_forward{0, 0, 1};
  S_vector axis_up{0, 1, 0};
  S_vector axis_right{1, 0, 0};
};

// The work record of the body's sweep test, handed through the collision pass.
struct S_vehicle_body_test {
  uint8_t hit = 0;
};

// Sub-stepping, integration and the late step: the body's motion
// (vehicle_motion.cpp).
struct S_vehicle_motion_state {
  uint32_t state_flags = 0;  // kVehicle* bits
  float ambient_sample = 1.0f;
  float max_step = 0.028f;  // s
  float speed = 0.0f;
  S_vector position{0, 0, 0};
  S_vector axis_forward{0, 0, 1};
  S_vector axis_right{1, 0, 0};
  S_vector axis_up{0, 1, 0};
  S_vector velocity{0, 0, 0};
  S_vector spin{0, 0, 0};
  float odometer = 0.0f;
  float mass = 0.0f;
  float gravity = 0.0f;
  S_vector weight_force{0, 0, 0};
  S_vector base_com{0, 0, 0};   // centre of mass of the empty body, body coordinates
  S_vector com_local{0, 0, 0};  // with the seat loads
  float base_inv_inertia[3] = {};
  float inv_inertia[3] = {};
  uint8_t keep_awake = 0;
  uint32_t rest_timer = 0;  // ms at rest in consecutive steps
  uint32_t idle_timer = 0;  // ms since the body last left idle_anchor by 0.15 m
  S_vector idle_anchor{0, 0, 0};
  float speed_prev = 0.0f;
  float rolling_speed = 0.0f;  // along the wheels' rolling direction
  float rolling_speed_prev = 0.0f;
  float heading_angle = 0.0f;  // between axis_forward and velocity, 0..pi; above pi/2 backwards
  float turn_radius = 0.0f;
  float min_turn_radius = 0.0f;
  float skid_level = 0.0f;
  float step_distance = 0.0f;
  float step_time = 0.0f;  // s, the length of the running step
  S_vector velocity_dir{0, 0, 0};
  S_vector ext_force{0, 0, 0};  // pushed in from outside until the next step
  S_vector ext_torque{0, 0, 0};
  uint8_t collided = 0;  // the collision pass runs in the next step
  uint8_t touched_platform = 0;
  S_vector downforce_point_front{0, 0, 0};
  S_vector downforce_point_rear{0, 0, 0};
  // The sub-steps of the running step (the index counts from 1 inside Integrate).
  uint16_t substep_count = 0;
  uint16_t substep_index = 0;
  S_vehicle_body_pose step_start;  // at the start of the step
  S_matrix prev_body_matrix = S_matrix::MakeIdentity();
  S_matrix prev_body_inverse = S_matrix::MakeIdentity();
  // The collision pass's largest impulse and its push-outs.
  float max_impulse = 0.0f;
  S_vector max_impulse_vec{0, 0, 0};
  S_vector push_static{0, 0, 0};
  S_vector push_moving{0, 0, 0};
  S_vehicle_body_test body_test;
  // The placement read (vehicle_placement.cpp) fills these from the model frame.
  S_matrix body_matrix = S_matrix::MakeIdentity();
  S_matrix body_inverse = S_matrix::MakeIdentity();
  S_matrix body_rotation = S_matrix::MakeIdentity();
  S_matrix body_rotation_inverse = S_matrix::MakeIdentity();
  S_vector com_world{0, 0, 0};
};

// Wheel ground contact and tyre forces (vehicle_wheels.cpp).
struct S_vehicle_wheel_state {
  uint32_t ray_query_mask = 0xf02;
  uint32_t ray_query_skip = 0;
  uint8_t own_bumps = 0;  // the wheels' own road bumps
  float bumpiness = 1.0f;
  float grip_bonus = 0.0f;  // added to both grips of every wheel
  float grip_sum = 0.0f;    // touching wheels' lateral grips, last sub-step
  float brake_grip_sum = 0.0f;
  uint32_t flat_tyre_timer = 30000;  // ms
  // Midpoints of the mounts of the first and of the last two wheels, body coordinates.
  S_vector probe_front{0, 0, 0};
  S_vector probe_rear{0, 0, 0};
};

// Placement and collision registration (vehicle_placement.cpp).
struct S_vehicle_placement_state {
  S_coll_volume main_volume;
  S_coll_volume second_volume;
  S_volume_switch centre_enabled;
  uint8_t special_collision = 0;
  uint8_t volumes_registered = 0;
  uint8_t second_registered = 0;
  int32_t track_segment_count = 50;       // tyre-track segments per wheel
  std::vector<S_vector> special_corners;  // minimum and maximum per frame
  std::vector<S_coll_volume*> special_volume_refs;
  std::vector<S_coll_volume> special_volumes;
  std::vector<S_volume_switch> special_enabled;
  C_actor* actor = nullptr;  // the volumes' owner, set by the holder
  Y3D_frame* model_parent = nullptr;
};

// Body collisions (vehicle_collisions.cpp).
struct S_vehicle_collision_state {
  uint32_t sphere_query_mask = 2;
  uint32_t sphere_query_skip = 0;
  uint8_t own_contact_coefficients = 0;
  float own_friction = 0.0f;
  float own_bounce = 0.0f;
  std::vector<S_vehicle_coll_node> coll_nodes;
};

// Bits of the damage word.
enum : uint32_t {
  kDamageMeshChanged = 0x1,  // a part was dented; the car's impact handler clears it
  kDamageTookDamage = 0x2,   // something lost health in this frame
  kDamageEngine = 0x4,       // the engine lost health in this frame
  kDamageGearbox = 0x8,
};
// Flags of C_vehicle::AddImpulse and C_vehicle::AddForce.
enum : uint32_t {
  kPushNoLinear = 0x1,
  kPushNoAngular = 0x2,
};
// Vertex normals again from the faces of every group of the mesh after a
// dent (or a restored one); faces naming a vertex past count are skipped.
void RebuildDentNormals(Y3D_mesh* mesh, S_y3d_vertex* v, uint32_t count);

// Flags of C_vehicle::Deform.
enum : uint32_t {
  kDeformIgnoreThresholds = 0x1,
  kDeformDentOnly = 0x2,  // no health is lost, lights and wheels are left alone
};

// Damage and deformation (vehicle_damage.cpp).
struct S_vehicle_damage_state {
  std::vector<S_deform_part> undeformed_parts;  // same order, meshes kept undented
  std::vector<S_deform_part> deform_parts;
  float engine_divisor = 0.0f;  // impulses
  float engine_threshold = 0.0f;
  float engine_max_health = 0.0f;
  float engine_armour = 0.0f;
  float min_power_factor = 0.0f;
  // A sound engine and gearbox until damage lowers them.
  float power_factor = 1.0f;
  float engine_health = 100.0f;
  float gearbox_health = 100.0f;
  float gearbox_divisor = 0.0f;
  float gearbox_threshold = 0.0f;
  float gearbox_max_health = 0.0f;
  float gearbox_armour = 0.0f;
  float light_divisor = 0.0f;
  float light_threshold = 0.0f;
  float light_max_health = 0.0f;
  float light_break_health = 0.0f;
  float light_armour = 0.0f;
  uint32_t damage_word = 0;  // kDamage* bits
  // The sound of shattering glass by sound variant; empty: none.
  std::string glass_sounds[2];
  uint8_t glass_sound_variant = 0;
};

// Seats and loads (vehicle_loads.cpp).
struct S_vehicle_load_state {
  std::vector<S_vehicle_seat> seats;
  std::vector<S_vehicle_ballast> ballast;
};

// Doors and windows (vehicle_doors.cpp).
struct S_vehicle_door_state {
  std::vector<S_vehicle_door> doors;
};

// Lights (vehicle_lights.cpp).
struct S_vehicle_light_state {
  uint32_t light_word = 0;  // kLight* bits
  uint32_t light_word_prev = 0;
  float blink_on_time = 0.4f;
  float blink_off_time = 0.3f;
  float blink_timer = 0.0f;
  float indicator_angle = 0.2f;
  float beacon_period = 0.3f;
  float beacon_timer = 0.0f;
  std::vector<S_vehicle_light> lights;
  std::vector<S_light_pair> light_pairs;
};

// Visual updates (vehicle_visuals.cpp).
struct S_vehicle_visual_state {
  uint8_t model_visible = 1;
  std::vector<S_band_strip> band_strips_left;
  std::vector<S_band_strip> band_strips_right;
  float band_scroll_left = 0.0f;  // texture scroll of each side's strips, -1 .. 1
  float band_scroll_right = 0.0f;
  std::vector<S_vehicle_axis_link> axis_pairs;
  std::vector<S_vehicle_axis_link> axis_arms;
  std::vector<S_vehicle_exhaust> exhaust_points;
  uint32_t smoke_timer = 0;  // ms toward the next engine smoke batch
  uint32_t exhaust_timer = 0;
};

// Sounds (vehicle_sounds.cpp): the outside emitters and the inside set.
inline constexpr int kVehicleSoundRows = 41;
inline constexpr int kVehicleInsideRows = 40;
struct S_vehicle_sound_state {
  uint8_t sounds_on = 1;
  uint8_t engine_running = 0;
  uint8_t ignition_on = 0;    // a start sequence has begun
  uint8_t stall_request = 0;  // stop the engine at the end of the step
  uint8_t engine_cutout = 0;  // the car's stutter: no engine for this step
  uint8_t engine_cutout_saved = 0;
  uint8_t handbrake_sound_latch = 0;  // one handbrake sound per pull
  uint8_t gear_sound_variant = 0;
  float sound_fade_time = 0.0f;  // s since the engine loops started
  uint8_t camera_inside = 0;
  uint8_t horn_on = 0;
  uint8_t siren_on = 0;
  Y3D_frame* sounds[kVehicleSoundRows] = {};
  Y3D_frame* inside_sounds[kVehicleInsideRows] = {};
  S_vehicle_sound_params inside_params;
  S_vehicle_sound_params outside_params;
};

// The late step (vehicle_late_step.cpp).
struct S_vehicle_late_state {
  uint32_t ambient_timer = 0;  // ms since the last light sample at the car
};

class C_vehicle {
public:
  C_vehicle();
  virtual ~C_vehicle();
  C_vehicle(const C_vehicle&) = delete;
  C_vehicle& operator=(const C_vehicle&) = delete;

  // ---- the vehicle as a whole (vehicle.cpp) ----
  int32_t GetWheelCount() const { return wheel_count; }
  // A point beside wheel n in body coordinates: the offset is given as for a
  // right wheel and mirrored for a left (even) one. The caller guarantees a
  // bound wheel n.
  S_vector& GetWheelPoint(S_vector& out, int32_t n, const S_vector& offset) const;
  void GetSetup(S_car_setup& out) const { out = setup; }
  // Copies the set-up in force; false for a null destination.
  bool GetSetup(S_car_setup* out) const;
  const S_vector& GetHeadPos() const { return head_point; }
  // Body-space midpoint of the front (true) or rear axle's wheel mounts; the
  // origin while no wheel of that axle is bound.
  S_vector GetAxlePoint(bool front) const;
  const S_vector& GetBoxSize(bool unscaled) const { return unscaled ? box_size : box_size_scaled; }
  const S_vector& GetBoxOffset(bool unscaled) const {
    return unscaled ? box_offset : box_offset_scaled;
  }
  // The hook setters store the function (null clears the hook).
  void SetApplyContactImpulseHook(S_vehicle_hooks::ApplyContactImpulse f) {
    hooks.apply_contact_impulse = f;
  }
  void SetOnRigidContactHook(S_vehicle_hooks::OnRigidContact f) { hooks.on_rigid_contact = f; }
  void SetGetContactBodyHook(S_vehicle_hooks::GetContactBody f) { hooks.get_contact_body = f; }
  void SetIsRigidContactHook(S_vehicle_hooks::IsRigidContact f) { hooks.is_rigid_contact = f; }
  void SetOnImpactHook(S_vehicle_hooks::OnImpact f) { hooks.on_impact = f; }
  void SetOnPartBrokenHook(S_vehicle_hooks::OnPartBroken f) { hooks.on_part_broken = f; }
  void SetOnWheelBrokenHook(S_vehicle_hooks::OnWheelBroken f) { hooks.on_wheel_broken = f; }
  void SetOnGlassBrokenHook(S_vehicle_hooks::OnGlassBroken f) { hooks.on_glass_broken = f; }
  void SetChangeHook(S_vehicle_hooks::OnChange f) { hooks.on_change = f; }
  void SetFilterPartContactHook(S_vehicle_hooks::FilterPartContact f) {
    hooks.filter_part_contact = f;
  }
  void SetFilterWheelContactHook(S_vehicle_hooks::FilterWheelContact f) {
    hooks.filter_wheel_contact = f;
  }
  void SetOnPartHitHook(S_vehicle_hooks::OnPartHit f) { hooks.on_part_hit = f; }
  void SetOnBodyRestoredHook(S_vehicle_hooks::OnBodyRestored f) { hooks.on_body_restored = f; }
  // Calls the change hook when one is set.
  void NotifyChange() {
    if (hooks.on_change) hooks.on_change(owner);
  }
  // ---- model binding (vehicle_binding.cpp) ----
  // Binds a loaded car model (frame kind 9, one reference held): its named
  // frames become the vehicle's body, seats, doors, wheels, lamps, parts and
  // collision tree, marker frames leave the model, and the built-in default
  // set-up is applied. A second binding starts from empty lists. False
  // leaves what was built; such a vehicle must not be stepped.
  bool BindModel(Y3D_frame* model_frame);
  // The second half of the binding: placement axes, steering wheel, engine
  // point, band strips, wheel mounts, deformable parts, lamps, the default
  // set-up. Its answer is the binding's.
  bool BindParts();
  // The suspension strips "AXIS*" into axis_pairs and axis_arms.
  void BindAxisLinks();
  // ---- set-up (vehicle_params.cpp) ----
  // Applies a set-up, converting it into simulation units, and keeps a copy
  // of it. Flags: kApplyKeep replaces an invalid value in `s` by the value in
  // force instead of failing; kApplyReloadSounds reloads the sounds from the
  // copy. False at the first invalid value (the fields before it are
  // written, the copy is not), and always for a skid start angle above the
  // full angle or a set-up without a driven wheel (unless kVehicleAnyModel).
  static constexpr uint32_t kApplyKeep = 0x1;
  static constexpr uint32_t kApplyReloadSounds = 0x2;
  bool ApplyParams(S_car_setup& s, uint32_t apply_flags);
  // ---- seat loads (vehicle_loads.cpp) ----
  // Records seat i's load (kg) and moves the centre of mass and the inertia
  // with all loads; the total mass stays the empty body's. An index past the
  // seats is ignored.
  void SetSeatWeight(int32_t seat, float weight);
  // ---- deformable parts and their identification (vehicle_damage.cpp) ----
  // Bumpers to the end of the list, and the undeformed copy of every part.
  bool PrepareDeformParts();
  // A body-space point packed into one word of `bits` bits (3 to 32; others
  // are taken as the nearest) on the unscaled body box: x and y get bits / 3
  // bits each, z the rest. Points outside the box are not clamped.
  uint32_t PackPoint(int32_t bits, const S_vector* point) const;
  void UnpackPoint(S_vector* out, int32_t bits, uint32_t packed) const;
  // A word from the part frame's name after its last '.', the same for the
  // same part of every instance of the model; kNoPartHash for an empty name
  // or an index out of range.
  static constexpr uint32_t kNoPartHash = 0xFFFFFFFFu;
  uint32_t GetPartNameHash(int32_t part) const;
  // The highest part index with that hash, or -1.
  int32_t FindPartByNameHash(uint32_t hash) const;
  uint32_t PackPartPosition(int32_t bits, int32_t part) const;
  // The part whose origin lies nearest the unpacked point, within sqrt(1000)
  // m; kind 0 takes any kind; the higher index wins a tie; -1 when none.
  int32_t FindPartByPackedPoint(int32_t bits, uint32_t packed, int16_t kind,
                                bool skip_broken) const;
  // ---- save state (vehicle_save.cpp; docs/vehicle-save-state.md) ----
  // The vehicle blob of a save game: a 369-byte head, then the lights, the
  // dented parts with their moved vertices, the door/seat entries and the
  // wheels. A blob carries its own size in its second word.
  static constexpr uint32_t kStateVersion = 9;
  static constexpr uint32_t kStateHeadSize = 369;
  // The blob's size, counting the moved vertices anew.
  uint32_t GetStateSize() const;
  // Writes the blob (exactly GetStateSize bytes); always true.
  bool SaveState(ByteWriter& out) const;
  // Restores the vehicle from a blob at the reader's position (the caller's
  // reader does not move; it skips by the size word). False, with nothing
  // changed, for another version or a blob whose size word or counts do not
  // fit the bytes given.
  bool LoadState(ByteReader in);
  // Whether a blob at the reader's position is whole: version 9, the size
  // word within the bytes given, and the sections filling it exactly.
  static bool CheckState(ByteReader in);
  // ---- controls (vehicle_controls.cpp) ----
  // The setters answer false for a value out of range and then change
  // nothing; callers may ignore the answer. A gear request is engaged by the
  // step once the automatic clutch has released.
  bool SetGear(int32_t gear);
  // The second argument has no effect.
  bool SetThrottle(float value, bool unused = false);
  bool SetBrake(float value);
  bool SetClutch(float value);
  // -1 full left .. 1 full right, shaped by steer_linearity when steer_direct.
  bool SetSteering(float value);
  bool SetSteeringLinearity(float k);
  // Immediate switches without a start sequence; otherwise a start needs
  // fuel above 0.02 and a sound engine. Always true.
  bool SetEngineOn(bool on, bool immediate);
  bool SetHandbrake(bool on);
  // m/s; a positive limit gets half a metre per second of slack, 0 or below
  // blocks driving.
  bool SetSpeedLimit(float limit);
  // Stores the fuel amount, at most the tank size (no lower bound).
  bool SetFuel(float amount);
  // The longest sub-step, 5..50 ms.
  bool SetMaxStep(int32_t ms);
  // ---- calls of the collision, damage and door code into the sounds and
  // effects ----
  // The collision level of the strength plays variant A or B (at random); a
  // variant never restarts while it plays, nor cuts the other short in its
  // first 800 ms; a level may be silent while a driven wheel touches.
  void PlayCollisionSound(float strength, bool drive_contact);
  // Scrape particles of the material at the world point once the caller's
  // timer holds an interval; true when they were emitted.
  bool EmitScrapeEffect(int32_t scrape_ms, const S_vector& point, uint8_t material);
  // With sounds on: the burst at the wheel's mount (anywhere for no wheel).
  void PlayTyreBurstSound(int32_t wheel);
  // With sounds on: the door's opening or shutting sound at its hinge.
  void PlayDoorSound(int32_t door, bool opening);
  float GetEngineRpm() const;
  // Airborne: no wheel touches the ground.
  bool GetFlag3() const { return (motion.state_flags & kVehicleAirborne) != 0; }
  // The use count: while above 0 the vehicle is frozen.
  void ChangeUseCount(bool up);
  bool IsFrozen() const { return (motion.state_flags & kVehicleFrozen) != 0; }
  // Runs the simulation alone for ms of wall-clock time so the car falls
  // onto the ground (no collisions, sounds or damage meanwhile), then stops
  // it dead. Answers whether it came to rest before the time ran out.
  bool Settle(uint32_t ms);
  // ---- motion (vehicle_motion.cpp) ----
  float GetSpeed() const { return motion.speed; }
  void SetAngularVelocity(const S_vector& w) { motion.spin = w; }
  void SetVelocity(const S_vector& v);
  // Splits a step of dt seconds into equal sub-steps of at most max_step
  // (trunc(dt / max_step) + 1 of them when dt is longer) with the two drive
  // torques fixed for the step; then the turn radius. Always true.
  bool SubStep(float dt, float drive_a, float drive_b);
  // One sub-step of h seconds: tyre, air, outside and holding forces, the
  // body's velocity, spin, orientation and position, the collision pass, the
  // wheels, the rest test and the engine. Always true.
  bool Integrate(float h, float drag, float downforce_front, float downforce_rear, float drive_a,
                 float drive_b);
  // The late step of a frame: 0 falling out of the world, 2 asleep and
  // unchanging, 1 otherwise. Refiles the body's volumes and draws the road
  // bumps while awake, and picks a low gear for a car starting from rest.
  int32_t StepLate(uint32_t dt_ms);
  // ---- tyre forces (vehicle_tyres.cpp) ----
  // The tyre passes of one sub-step of h seconds with the two drive torque
  // halves: each touching wheel's grips, suspension_force and tyre_force, its
  // slide and lock bits, and the grip totals. Answers the sum of |drive
  // force| over the driven wheels.
  // *torque_sum (when given) receives the two halves' torques after the
  // clutch, T_A + T_B.
  float ApplyTyreForces(float h, float drive_a, float drive_b, float* torque_sum = nullptr);
  // ---- wheel ground contact and suspension (vehicle_wheels.cpp) ----
  // Brings every wheel up to date with the ground below its mount (the
  // suspension travels along `down`, world): contact, centre, hub frame,
  // tyre curve, spring force, bump-stop impulses (when bump_stops), ground
  // velocity and rolling direction. The sum of roll_dir over the wheels that
  // touch.
  S_vector UpdateWheels(float dt, const S_vector& down, bool bump_stops);
  // ---- body collisions (vehicle_collisions.cpp) ----
  // The contacts of the collision tree with the world in one sub-step: the
  // nodes nearest the direction of travel first, a node's spheres only when
  // its bounding sphere or volume hits, impulses with friction, push-outs,
  // denting, damage and the owner's reports. True when a sphere answered a
  // contact; push_static and push_moving keep the longest push-outs,
  // max_impulse the step's largest impulse.
  bool CollideParts(std::vector<S_vehicle_coll_node>& nodes, S_vector& push_static,
                    S_vector& push_moving, float& max_impulse, S_vector& max_impulse_vec,
                    S_vehicle_body_test& body_result, int32_t dt_ms);
  // ---- pushes from outside (vehicle_collisions.cpp) ----
  // An impulse at a world point (kPush* flags); `scale` multiplies the spin
  // change per body axis ((1, 0, 1) keeps the car from yawing). Keeps the
  // vehicle awake and calls the change hook.
  void AddImpulse(const S_vector& impulse, const S_vector& point, uint32_t flags,
                  const S_vector& scale);
  // The same as a force and torque for the step's accumulators.
  void AddForce(const S_vector& force, const S_vector& point, uint32_t flags,
                const S_vector& scale);
  // Another body's contact push, scaled by factor, with its dent and damage.
  void ApplyContactPush(C_actor* other, float factor, const S_vector& point, const S_vector& push,
                        const S_vector& direction, void* context);
  // A rail vehicle's contact, answered as against an immovable body; no damage.
  void PushFromContact(const S_vector& point, const S_vector& normal,
                       const S_vector& other_velocity);
  // This vehicle's terms for a two-body impulse at a point; any output may be null.
  void GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                       S_vector* point_velocity, float* mass, S_vector* inertia_term) const;
  // ---- drive train (vehicle_drive.cpp) ----
  // One frame (0 counts as 1 ms): fuel, clutch pedal, automatic gearbox,
  // sleep, automatic clutch and launch, then the sub-steps.
  void Step(uint32_t dt_ms);
  // Full-throttle torque curve blended toward engine braking (-revs / max x
  // engine_braking at throttle 0); revs below idle take the idle torque.
  float GetEngineTorque(float revs, float throttle) const;
  // Torque on the wheels' side of the gearbox, -1 over the speed limit or
  // the largest revs; moves engine_load and sets drive_blocked.
  float GetDriveTorque(float dt, float throttle);
  // One sub-step of engine speed against the clutch, and the clutch ramps.
  void UpdateEngineRevs(float dt, float torque);
  // Full-throttle wheel torque of a gear at rpm; false (out untouched) for a
  // gear outside -1..gear_count or an rpm outside the set-up's idle..max.
  bool GetWheelTorqueAt(float rpm, float* out, int32_t gear, bool with_braking) const;
  // ---- placement and collisions (vehicle_placement.cpp) ----
  bool HasSpecialCollision() const { return placement.special_collision != 0; }
  // Enters the mission at the model frame's placement: every running value
  // reset, the body volumes built and registered.
  void GameInit();
  void GameDone();
  // Reads the model frame's placement into the body matrices, axes, position
  // and com_world, with velocity_dir and speed from the velocity.
  void SyncFromFrame();
  // After the model frame moved (between SyncToFrame and this): the motion
  // keeps its body-relative direction.
  void AfterPlacement();
  // Starts again at the frame's placement moving at speed along
  // axis_forward; a moving restart runs the engine, a standing one stops it.
  void Restart(float speed, bool repair);
  void RemoveFrameObjects();
  void AddFrameObjects();
  void RemovePartObjects();
  void AddPartObjects();
  void SetCollisions(bool on, bool second_volume);
  bool SetSpecialCollision(bool on);
  // Before the model frame is moved: the motion goes into body coordinates
  // and the volumes leave the collision world. Flags: 0x1 ends and unlinks
  // the tyre tracks, 0x2 hides their segments.
  void SyncToFrame(uint32_t flags);
  void AddLightsToSectors();
  void RemoveLightsFromSectors();
  // ---- damage (vehicle_damage.cpp) ----
  // Everything as new: the per-frame marks and the damage word cleared, the
  // mechanics repaired and the body restored (its meshes too unless flags has
  // kResetKeepMeshes).
  static constexpr int32_t kResetKeepMeshes = 0x1;
  void ResetDamage(int32_t flags);
  // An impact of strength (an impulse) on the body at a world point pushing
  // along the unit dir: lights within radius lose health, parts are dented
  // (bumpers first, passing on the strength their armour leaves) and lose
  // health once per frame, glass cracks and shatters, parts and wheels at
  // the end of their health are reported broken. kDeform* flags; context
  // goes to the part-broken hook.
  void Deform(const S_vector& point, const S_vector& dir, float radius, float strength,
              uint32_t flags, void* context);
  // The engine's and gearbox's share of an impact, once per frame each.
  void DamageDrivetrain(float strength);
  // The glass part's crack and, at 0 health, its shattering.
  void DamageGlass(int32_t part, const S_vector& dir);
  // The projector pair of that frame keeps only the side side_kept (1 or 2).
  void ReleaseLoosePart(Y3D_frame* pair_frame, int32_t side_kept);
  // The per-frame damage marks cleared, and the wobble of the wheels damaged
  // in the frame; the late step calls it once per frame.
  void ClearFrameDamage();
  // Engine, gearbox, wheels, lights and loose parts as new.
  void RepairMechanics();
  // Every part's health back; unless keep_meshes also the undented meshes,
  // whole glass, the parts shown and their flags cleared.
  void RestoreBody(bool keep_meshes);
  // The glass parts' crack material takes the crack texture "2ft19r.bmp"
  // (alpha "2ft19r+.bmp"); nothing without both of the caller's pointers,
  // which are not read otherwise.
  void SetCrackTextures(const char* first, const char* second);
  // ---- doors (vehicle_doors.cpp) ----
  // One entry per seat, whether or not it has a door.
  int32_t GetDoorCount() const { return static_cast<int32_t>(loads.seats.size()); }
  // By seat index; a seat without a door is ignored.
  void SetDoorOpen(int32_t door, float opening, bool at_once);
  void SetDoorMaxAngle(int32_t door, float angle);
  // The previous swing speed, 0 without a door.
  float SetDoorSpeed(int32_t door, float speed);
  // Moves the doors toward their targets (dt seconds): the opening sound at
  // the first movement, the shutting sound at arrival (with sounds on).
  void UpdateDoors(float dt);
  // Slides the moving windows whose glass is whole.
  void UpdateWindows(float dt);
  // Starts the window down or up when that changes; a door without glass is ignored.
  void SetWindowDown(int32_t door, bool down);
  // No door, no glass, glass down or going down, or shattered glass.
  bool IsWindowOpen(int32_t door) const;
  // ---- lights (vehicle_lights.cpp) ----
  void SetLights(bool on);
  void SetIndicatorLeft(bool on);
  void SetIndicatorRight(bool on);
  void SetMainLights(bool on);
  void SetIndicatorHold(bool on);
  // The script's forms, each telling the change hook: bit 0x80 on or off;
  // bits 20 to 27 taken from the word as they stand there (unshifted).
  void SetLightSwitch(bool on);
  void SetLightBits(uint32_t bits);
  uint32_t GetLightBits() const { return lights.light_word & kLightModeMask; }
  // Scales the projectors of the lamp kinds the mask selects (0x800000 the
  // headlamp projectors, kind 7).
  void SetProjector(uint32_t light_mask, const S_vector& scale);
  // The lamps "LIGHT*" with their glows, projectors and parts, and the
  // projector pairs (called by BindParts).
  void BindLights();
  // Blink, beacon and automatic rules, then every lamp's glow, projector and
  // dynamic light; runs while kFeatureLamps is set now or was last frame.
  void UpdateLights(float dt);
  S_vehicle_light& GetLight(size_t index) { return lights.lights[index]; }
  S_light_pair& GetLightPair(size_t index) { return lights.light_pairs[index]; }
  // The projector and dynamic light of a lamp whose user text names a
  // texture in square brackets; null (and `light` untouched) otherwise.
  Y3D_visual* CreateLampProjector(Y3D_frame* lamp, Y3D_frame*& light);
  // The projector of a "PROJECTOR*" frame whose user text names three
  // textures, appended to light_pairs with its light; null when any texture
  // does not load.
  Y3D_visual* CreatePairProjector(Y3D_frame* projector_frame, Y3D_frame*& light);
  // ---- visual updates (vehicle_visuals.cpp) ----
  // The suspension strips (vehicle_strips.cpp) follow the wheel hubs; feature
  // 0x1 shows them. Their hubs are not turned yet.
  void UpdateStrips();
  // steer_angle moves toward steer_target at the speed's rate, and the
  // steered hubs turn by it, the outer wheel less by the Ackermann share.
  void UpdateSteering(float dt);
  // The wheel models spin with their travel (or the engine, while spinning)
  // and wobble; every wheel's travel is consumed.
  void UpdateWheelSpin(float dt);
  // The band strips follow their wheels and scroll with the revs.
  void UpdateBandStrips(float dt);
  // Smoke from a hurt engine; false while it smokes (the vehicle stays awake).
  bool UpdateEngineSmoke(uint32_t elapsed_ms);
  // Exhaust smoke from every exhaust point while the engine runs, the jet
  // growing with the revs; every point gets the same batch.
  void UpdateExhaust(uint32_t elapsed_ms);
  // Slide particles from locked or spinning wheels, else dust above 3 m/s,
  // by each touching wheel's surface.
  void UpdateWheelParticles(uint32_t elapsed_ms);
  // ---- tyre tracks (vehicle_tyre_tracks.cpp) ----
  // Lays the wheel's track over a surface that takes tracks: a segment grows
  // from 5 cm of travel and is finished at 20 cm; a jump of over 5 m ends the
  // track, reversing begins a new one.
  void UpdateTyreTrack(S_vehicle_wheel& w);
  // The segment being laid is finished; laid segments stay until reused.
  void EndTyreTrack(S_vehicle_wheel& w);
  // ---- sounds (vehicle_sounds.cpp) ----
  // Loads a sound file into an emitter through the sound cache; 0 loaded.
  virtual int32_t LoadSoundHook(void* emitter, const char* file_name, uint32_t flags);
  // One emitter row: an empty name removes its emitter; the name the emitter
  // has loaded keeps it as it is; another name loads into it (a failure
  // removes it). A loaded emitter is configured and hangs from the model, a
  // placed one at the engine point. 0, or the load's failure.
  int32_t LoadSound(const char* name, Y3D_frame*& row, uint32_t open_flags, float near_range,
                    float far_range, float near_volume, float far_volume, bool loop, bool placed);
  // Every emitter leaves the model and is released.
  void ReleaseSounds();
  // The late step's loops: horn and siren while on, the skid loop from the
  // wheels' slide and spin (rising at most skid_rise_rate per second), the
  // speed loop and the flat tyre loop by speed.
  void UpdateHornSound(bool on);
  void UpdateSirenSound(bool on);
  void UpdateSkidSound(float dt);
  void UpdateSpeedSound();
  void UpdateFlatTyreSound(bool on);
  // Switching off stops every sound that plays.
  void SetSoundsOn(bool on);
  // Start (on) or stop sequence of the engine: the engine runs 300 ms before
  // the starter sound ends, at once without sounds.
  void EngineStartStop(bool on);
  void PlayFailedStartSound();
  void PlayHandbrakeSound();
  void PlayGearSound();
  void PauseEngineSounds();
  void StopSounds();
  // The engine loops follow revs and load (dt seconds), fading in over
  // 0.3 s: the simple loop, or with detailed sounds the band groups (group 3
  // in reverse); the idle loop in both.
  void UpdateEngineSound(float dt);
  // A wheel hit its bump stop: its sound at once, even over itself.
  void PlaySuspensionHit();
  // The emitters from the set-up's outside names (the spare name 30 is
  // skipped; the speed loop needs a driven wheel) and the flat tyre's
  // "PNEU_PUNC.WAV". Always true.
  bool LoadSounds(const S_car_setup& s);
  // The emitters into and out of every traffic sound sector.
  void RegisterSounds();
  void UnregisterSounds();
  // The set-up's two sound blocks into inside_params and outside_params (the
  // groups of an empty name are skipped); false at an invalid value unless
  // `keep`, which puts back the value of the stored set-up copy.
  bool ApplySoundParams(S_car_setup& s, bool keep);

  // ---- binding, identity and owner ----
  Y3D_frame* model = nullptr;  // one reference while bound
  std::string model_name;      // the model frame's name, prefix of its parts' names
  Y3D_frame* body_frame = nullptr;
  void* owner = nullptr;         // the holder; first argument of every hook
  uint32_t vehicle_options = 0;  // kVehicle* option bits
  S_vehicle_hooks hooks;
  S_vector head_point{0, 0, 0};
  S_vector engine_point{0, 0, 0};
  Y3D_frame* steering_wheel = nullptr;
  S_vector steering_wheel_axis{0, 0, 1};
  S_vector box_min{0, 0, 0};  // the CENTRE box, body coordinates
  S_vector box_max{0, 0, 0};
  S_vector box_size{0, 0, 0};
  S_vector box_offset{0, 0, 0};
  S_vector box_size_scaled{0, 0, 0};
  S_vector box_offset_scaled{0, 0, 0};
  int32_t axle_count = 0;
  int32_t wheel_count = 0;
  S_vehicle_wheel* wheel_chain = nullptr;  // owns the wheel records
  std::vector<S_vehicle_wheel*> wheels;    // 2a left, 2a + 1 right of axle a; null when missing
  uint32_t features = kFeaturesDefault;
  uint32_t features_prev = kFeaturesDefault;
  // ---- fields by area ----
  S_vehicle_param_state params;
  S_vehicle_control_state controls;
  S_vehicle_drive_state drive;
  S_vehicle_motion_state motion;
  S_vehicle_wheel_state wheel_state;
  S_vehicle_placement_state placement;
  S_vehicle_collision_state collisions;
  S_vehicle_damage_state damage;
  S_vehicle_load_state loads;
  S_vehicle_door_state doors;
  S_vehicle_light_state lights;
  S_vehicle_visual_state visuals;
  S_vehicle_late_state late;
  // Last, so that the state a frame reads and writes lies in few lines and
  // pages: the sounds (their emitter rows and parameters are read only with
  // sounds on) and the set-up, which only the binding reads.
  S_vehicle_sound_state sounds;
  S_car_setup setup;  // the set-up the vehicle runs with

private:
  // The model frame takes the body's position and axes.
  void PlaceModel();
  // The collision pass of a sub-step of h seconds that started at the pose.
  void CollisionPass(float h, const S_vehicle_body_pose& substep_start);
  // The placement read: matrices, axes, position, com_world; `full` also
  // remembers the model's parent and files the model in its sector.
  void ReadPlacement(bool full);
  // The volumes in use (main_volume, or the enabled special volumes) into
  // or out of the collision world.
  void InsertActiveVolumes();
  void RemoveActiveVolumes();
  void BuildVolumes();
  // Per-wheel widths from the hub texts, and the tyre-track segments.
  void CreateTrackSegments();
  void LinkLampVisuals(Y3D_frame* parent);
  // Everything the previous binding built (the destructor and a new binding).
  void FreeBinding();
  // A marker frame leaves the model; it is released when the binding ends,
  // so frames found below it stay readable until then.
  void TakeOut(Y3D_frame* frame);
  // A lamp goes out, and its loose part hangs from the side that holds.
  void BreakLight(S_vehicle_light& light);
  void ReleaseTakenOut();
  std::vector<Y3D_frame*> taken_out_;
};

// The road bump of a wheel that is not lost: raised by the period's height on
// the second part of each period; past the period a new one is drawn from the
// wheel's own values (own_bumps) or its surface's row.
void DrawRoadBump(S_vehicle_wheel& w, bool own_bumps);
// Unlinks and releases a wheel's tyre-track segment frames.
void ReleaseTrackRing(S_vehicle_wheel& w);
// Stops every node's motion and its spheres', down the whole tree.
void ClearCollisionTree(std::vector<S_vehicle_coll_node>& nodes);

// The built-in set-up every binding applies first, for a model of that many
// axles (at most kMaxVehicleAxles).
S_car_setup MakeDefaultCarSetup(int32_t axle_count);

void SetVehicleSoundScale(float scale);

// The sound sectors (scene sectors) every vehicle's emitters join; the script
// adds them by name (AddTrafficSectorSound), the mission empties the list.
extern std::vector<Y3D_frame*> g_traffic_sound_sectors;
// Appends a sector unless listed (none is ignored).
void AddTrafficSectorSound(Y3D_frame* sector);
void ClearTrafficSectorSounds();
