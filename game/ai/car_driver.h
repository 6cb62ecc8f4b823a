// C_car_driver: the computer's driver of one car. Its owner (city traffic,
// chase cars, racers) creates it, binds a car (AttachCar), fills the waypoints
// and calls Update (frame ms) once per frame; the driver turns the path and
// what lies ahead into the car's controls (gear, throttle, brake, steering,
// clutch, handbrake, speed limit) and signals (indicators, brake lights,
// flashes, horn). It holds the car without a reference and never frees it; an
// actor that goes away is dropped through ForgetActor. Metres, m/s, ms.
// docs/car-driver.md tells owners how to use it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_car;
struct S_road_link;

// Driving modes: which pipeline a step runs.
enum : uint32_t {
  kDriveTraffic = 0,
  kDriveChase = 1,
  kDriveRacing = 2,
};

// Waypoint speeds at or above this are no limit; also the owners' final
// speed for "no cap at the end".
inline constexpr float kDriverNoSpeedLimit = 1000.0f;
// The curve radius of a straight stretch and of the last waypoint.
inline constexpr float kDriverStraightRadius = 999999.0f;
inline constexpr int32_t kDriverLanes = 4;
// The segment flag of a waypoint's point word: lanes may be kept and changed.
inline constexpr uint16_t kWaypointOnSegment = 0x8000;

// State flags (C_car_driver::state_flags).
enum : uint32_t {
  kDriverBackingUp = 0x1,          // reversing until the car faces its aim
  kDriverLaneChange = 0x2,         // a lane change is under way
  kDriverAdvance = 0x4,            // the current waypoint counts as passed
  kDriverParking = 0x8,            // the lane change with the park option is done
  kDriverReversingToPoint = 0x10,  // reversing to the inserted recovery waypoint
  kDriverTurnLeft = 0x100,         // the owner turns left at the next junction
  kDriverTurnRight = 0x200,
  kDriverLeftJunction = 0x10000,  // a junction waypoint was just passed
  kDriverObstacleIsCar = 0x40000000,
  kDriverObstacleOncoming = 0x80000000,
};

// Secondary flags; each step keeps only kDriverParked and kDriverRecoveryPoints.
enum : uint32_t {
  kDriverParkRefused = 0x1,
  kDriverParked = 0x2,
  kDriverBehindDesignated = 0x1000,
  kDriverRecoveryPoints = 0x10000000,
};

// Signal flags.
enum : uint32_t {
  kDriverWishLeft = 0x1,
  kDriverWishRight = 0x2,
  kDriverBrakeLightsHeld = 0x100,
  kDriverFlashing = 0x1000000,
  kDriverHonking = 0x2000000,
};

// Lane options set by the owner.
enum : uint32_t {
  kLaneChangeUnchecked = 0x1,  // the new lane is not swept first
  kLaneChangePark = 0x2,       // pull over and park after the change
};

// Close flags: the obstacle lies closer than sqrt(3) m.
inline constexpr uint32_t kDriverObstacleClose = 0x10;

// Brake lights stay on at least this long after a brake application.
inline constexpr uint32_t kDriverBrakeLightHoldMs = 500;

// One waypoint of a driver's path; owners build them and the driver inserts
// two of its own when it recovers from being stuck. The comments give the
// offsets of the 112-byte record of the save blobs. The road graph appends
// records with only the road reference and the link set.
struct S_driver_waypoint {
  S_vector lane_points[kDriverLanes] = {};  // 0: one per lane, lane 0 leftmost
  float lane_lengths[kDriverLanes] = {};    // 48: from the previous waypoint, per lane
  uint8_t lane = 0;                         // 64: the lane in use, 0..3
  uint8_t created[2] = {};                  // 65: 1 in the driver's own waypoints
  float speed = 0.0f;                       // 68: m/s wanted here; 1000 and above no limit
  float radius = 0.0f;                      // 72: reached inside it
  float curve_radius = 0.0f;                // 76: ComputeCurveRadii
  uint8_t special = 0;                      // 80: racing: passed only inside the radius
  // 84, 88: the owner's counters; while one is above 0 the car waits before
  // the waypoint (A without a turn flag, B with one). Null: none.
  const uint8_t* occupancy_a = nullptr;
  const uint8_t* occupancy_b = nullptr;
  // 96: a road reference: bits 0-14 the road point, kWaypointOnSegment set on
  // a road segment (clear: a junction waypoint).
  uint16_t point_word = 0;
  // 100: the road link being driven, inside the mission's road graph: valid
  // until that graph is loaded, appended to or cleared again; null for none.
  const S_road_link* road_link = nullptr;
  // 104: a traffic light's phase word (0..9; the car passes in 5..8), null for none.
  const int32_t* traffic_light = nullptr;

  // The lane index held to 0..3.
  uint8_t Lane() const { return lane < kDriverLanes ? lane : kDriverLanes - 1; }
  const S_vector& Point() const { return lane_points[Lane()]; }
  const S_vector& PointIn(uint8_t l) const {
    return lane_points[l < kDriverLanes ? l : kDriverLanes - 1];
  }
  float Length() const { return lane_lengths[Lane()]; }
  bool OnSegment() const { return (point_word & kWaypointOnSegment) != 0; }
};

// Whether a light's phase word lets a car pass: phases 5 to 8; a word outside
// 0..9 holds the car.
bool DriverLightAllows(int32_t phase);

// The engine's unit vector: a vector too short to have a direction becomes
// a signed axis.
inline S_vector DriverUnit(S_vector v) {
  v.Normalize();
  return v;
}

// One sample of the path the car will drive: t the share of the look-ahead
// distance at which it lies.
struct S_driver_path_point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float t = 0.0f;
};

// The values one step computes and the next recomputes (only the clocks,
// the smoothed look-ahead and the steering angle carry over, elsewhere).
struct S_driver_step_values {
  float stop_time = 0.0f;  // s to stop from the current speed
  float stopping_distance = 0.0f;
  float waypoint_distance = 0.0f;  // from the car to the current waypoint's radius
  S_vector sweep_hit_point{0, 0, 0};
  S_vector sweep_motion{0, 0, 0};
  S_vector sweep_start{0, 0, 0};
  S_vector last_sweep_motion{0, 0, 0};  // kept for inspection
  S_vector last_sweep_start{0, 0, 0};
  uint32_t count = 0;  // waypoints
  uint32_t next_index = 0;
  S_vector aim_point{0, 0, 0};
  S_vector aim_vector{0, 0, 0};
  S_vector car_direction{0, 0, 1};
  S_vector right_axis{1, 0, 0};
  S_vector up_axis{0, 1, 0};
  S_vector reference_point{0, 0, 0};
  S_vector flat_aim_vector{0, 0, 0};
  S_vector turn_circle_centre{0, 0, 0};
  float braking_capacity = 1.0f;
  float brake_force = 0.0f;
  float brake_floor = 0.0f;
  float total_brake_force = 0.0f;
  float grip_sum = 0.0f;
  float braking_grip_sum = 0.0f;
  float speed_factor = 1.0f;  // 0 stops the car: throttle = throttle factor x this
  uint32_t look_ahead_index = 0;
  uint32_t braking_horizon_index = 0;
  float corner_speed = kDriverNoSpeedLimit;
  float brake = 0.0f;  // handed to the vehicle, 0..1
};

// The headlight flash and horn patterns played at an oncoming obstacle.
struct S_driver_signal_state {
  uint32_t flags = 0;  // kDriver* signal bits
  uint16_t flash_on[6] = {}, flash_off[6] = {};
  uint16_t flash_count = 0, flash_tail = 0;
  uint16_t horn_on[4] = {}, horn_off[4] = {};
  uint16_t horn_count = 0, horn_tail = 0;
  uint32_t ms_since_braking = 0;
  uint32_t flash_clock = 0;
  uint16_t flash_entry = 0;
  uint32_t horn_clock = 0;
  uint16_t horn_entry = 0;
};

// The owner's road navigation, saved with the driver by the chase code; the
// driver never touches it.
struct S_driver_owner_state {
  uint32_t word_a = 0, word_b = 0;
  uint16_t half_a = 0, half_b = 0, half_c = 0;
  uint8_t bytes[2] = {};
  uint32_t word_c = 0, word_d = 0;
};

class C_car_driver {
public:
  C_car_driver();
  ~C_car_driver();
  C_car_driver(const C_car_driver&) = delete;
  C_car_driver& operator=(const C_car_driver&) = delete;

  // ---- binding and bookkeeping (car_driver.cpp) ----
  // Binds the car, sizes the two body spheres and puts the car in first gear.
  void AttachCar(C_car* new_car);
  // Drives again from the current waypoint: flags, lane options, signals and
  // the car's indicators and brake lights as for a car entering traffic.
  void Restart();
  // Drops every pointer to an actor that goes away (the car included).
  void ForgetActor(const C_actor* actor);
  void ComputeCurveRadii();
  void PrepareStep(uint32_t dt, bool front);
  void CheckWaypointPassed();
  void AdvanceWaypoint();
  void FindBrakingHorizon(float extra);
  // The path distance accumulated up to the look-ahead waypoint.
  float FindLookAheadWaypoint();

  // ---- the driving step (car_driver_step.cpp) ----
  // 0 with no car, no waypoints or a current index outside the path; else 1.
  uint8_t Update(uint32_t dt);
  void ComputeStoppingDistance();
  void SmoothLookAhead(float dt_s);
  void ComputeCornerSpeed();
  void ComputeAimPoint();
  void CheckObstacleAhead(float look);
  // True when the car is too fast for a circle through its aim.
  bool CheckTurningCircle();
  void ComputeBrake();
  void ComputeSteering();

  // ---- manoeuvres and signals (car_driver_manoeuvres.cpp, car_driver_signals.cpp) ----
  void TryLaneChange();
  void UpdateLaneChange();
  void UpdateLights(uint32_t dt, float brake_value);
  void UpdateHorn(uint32_t dt);

  // ---- fields ----
  std::vector<S_driver_path_point> predicted_path;
  C_car* car = nullptr;
  float brake_floor_factor = 0.4f;  // brake forces below this share of the capacity are dropped
  float brake_factor = 0.7f;        // share of the capacity used for stopping distances
  S_vector front_sphere_centre{0, 0, 0};  // car-local
  S_vector rear_sphere_centre{0, 0, 0};
  float sphere_radius = 0.0f;
  uint32_t recovery_index = 0;
  float racing_factor_in_view = 1.0f;  // climb factor floor in the current sector
  float racing_factor_out_of_view = 1.0f;
  float throttle_factor = 1.0f;  // full throttle
  S_vector previous_point{0, 0, 0};
  std::vector<S_driver_waypoint> waypoints;
  uint32_t current_index = 0;
  uint32_t previous_index = 0;
  uint8_t near_end = 0;        // the end of the path is near; never cleared here
  float target_speed = 17.0f;  // the vehicle's speed limit for this step
  S_driver_owner_state owner_state;
  uint32_t state_flags = 0;
  C_actor* obstacle = nullptr;       // ahead, by the last obstacle check
  C_actor* lane_obstacle = nullptr;  // by the last lane-change sweep
  uint32_t close_flags = 0;
  float random_speed_factor = 1.0f;  // traffic: multiplies the waypoint speed
  float speed_factor_period = 5000.0f;
  float speed_factor_clock = 0.0f;
  float lane_change_distance = 30.0f;
  uint32_t lane_options = 0;
  uint32_t secondary_flags = 0;
  float steering = 0.0f;  // the input (-1..1) in a step, the wheels' angle between steps
  // Actors the obstacle check ignores (a chase target and its car); none is
  // never ignored.
  C_actor* ignored_actor_1 = nullptr;
  C_actor* ignored_actor_2 = nullptr;
  C_actor* designated_actor = nullptr;  // the car stops and waits behind it
  uint32_t mode = kDriveTraffic;
  uint32_t clear_way_time = 2000;  // ms since the line to the aim last met a wall
  float smoothed_look_ahead = 0.0f;
  uint8_t way_checks_enabled = 1;
  float final_speed = 0.0f;     // cap on the last waypoint: 0 stops there, 1000 none
  int32_t throttle_clock = 1;   // throttle only while above 0
  uint32_t manoeuvre_time = 0;  // ms in backing manoeuvres
  int32_t stop_index = -1;      // the car stops before this waypoint
  uint8_t waypoint_speeds_all_modes = 0;
  S_driver_step_values step;
  S_driver_signal_state signals;

private:
  void PlanCornerSpeed(uint32_t dt);
  int OpenFollowStep(uint32_t dt);
  uint8_t StepTraffic(uint32_t dt);
  uint8_t StepChase(uint32_t dt);
  uint8_t StepRacing(uint32_t dt);
  uint8_t StepReversingToPoint(uint32_t dt);
  uint8_t StepBackingUp(uint32_t dt);
  // The parking rules at the start of a traffic step; true ends the step.
  bool StepParking();
  // The recovery of a stuck chase or racing car; *erased when it took a
  // waypoint out. Answers whether the step ends as a backing step.
  bool Recover(bool stuck_contact, bool* erased);
  void WallCheck(uint32_t dt);
  void JunctionIndicators();
  void StartOncomingSignals();
  uint8_t Controls(uint32_t dt, bool backing);
  // The current waypoint holds the car: a red light or an occupied crossing.
  bool WaypointHolds(const S_driver_waypoint& w) const;
  void EraseWaypoint(uint32_t index);
  // The aim turned into a steering share with the angle held to the lock.
  float SteeringToAim(bool inverted);
  const S_vector& P(uint32_t i) const { return waypoints[i].Point(); }
};
