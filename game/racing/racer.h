// C_racer: one participant of a race, the player or a computer opponent: its
// name, car, the figure in the car, its start mark and its standing in the
// race. The race manager owns the records (the player's racer is its member);
// the racer owns its car frame, its driver frame and its C_car_driver, while
// the car and the player's character belong to the mission once registered.
// Release (the race clean-up) gives them back; the record itself stays.
// Times are ms, distances metres; the lane is 0 on the first edge line, 1 on
// the second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/ai/car_driver.h"
#include "game/racing/race_tables.h"
#include "platform/math3d.h"

class C_car;
class C_player;
class Y3D_anim_set;
class Y3D_frame;

inline constexpr uint32_t kNoCar = 0xFFFFFFFFu;
inline constexpr int32_t kDefaultDriverModel = 58;
// The ghost countdown: steps 0..3 of 1 s each, then solid again.
inline constexpr uint8_t kGhostSteps = 4;
inline constexpr uint8_t kGhostNone = 5;
inline constexpr uint32_t kGhostStepMs = 1000;
inline constexpr uint32_t kGhostStepAtRest = 200;
// The text after a retired racer's place and name.
inline constexpr uint32_t kTextRetired = 539;
// The driver pose of the seated opponents (animation table id).
inline constexpr uint32_t kRacerPoseAnim = 246;

// Overtaking sides, by the two detour points around the other car's
// footprint ("left" is its -x side, "front" its +z end).
enum : int32_t {
  kPassAlongLeft = 1,               // same way: rear then front corner on the left
  kPassAlongRight = 32,             // same way, on the right
  kPassOncomingLeft = 64,           // oncoming: front then rear corner on the left
  kPassOncomingRight = 128,         // oncoming, on the right
  kPassRearLeftToRight = 256,       // crossing: along its rear edge
  kPassRearRightToLeft = 512,
  kPassFrontLeftToRight = 1024,     // crossing: along its front edge
  kPassFrontRightToLeft = 2048,
};

// Championship points for a finishing place: 10, 8, 7, 5, 4, 3, 2, 1, then 0.
uint32_t RacePointsForPlace(uint32_t place);

class C_racer {
public:
  // The player's racer: named after the current profile.
  C_racer();
  // An opponent, "***" until the manager names it.
  explicit C_racer(uint32_t car_id);
  ~C_racer();
  C_racer(const C_racer&) = delete;
  C_racer& operator=(const C_racer&) = delete;

  // The racer's start mark index in the race (RACING_CHANGE_MODEL compares it).
  int32_t GetId() const { return id; }
  uint32_t GetPoints() const { return retired ? 0 : RacePointsForPlace(place); }

  // ---- the grid, the track and retirement (racer.cpp) ----
  // Puts the racer on start mark "start<index>" with its car and figure.
  void Setup(Y3D_anim_set* pose, int32_t index);
  // Gives back the car, the figure, the frames and the driver.
  void Release();
  // A stuck racer back onto the track where its progress says it is.
  void PlaceOnTrack();
  // Moves the car there and starts the ghost countdown.
  void PutCarAt(const S_vector& position, const S_vector& direction);
  void TickGhost(uint32_t dt);
  // The end of the racer's race: the last free place of the race list. The
  // done byte as it was when already done; 0 for an argument of 0.
  uint8_t Retire(uint8_t how);
  // Finished with the place at the race time (race_progress.cpp).
  void Finish(uint32_t finish_place, uint32_t race_time);

  // ---- computer driving (racer_driving.cpp) ----
  void CreateDriver(uint8_t start_lane);
  // The driver's waypoints from the racing line of the car's class, with the
  // racer's own start lane while the flag is set.
  void BuildWaypoints(uint8_t start_lane);
  // The player's figure dies where it sits and lies in its last pose.
  void KillDriver();
  void Update(uint32_t dt);
  // Wrapping steps over the driver's waypoints; -1 before index 0 of an
  // empty list; without a driver 0 (and the argument for the indexed forms).
  int32_t NextWaypoint() const;
  int32_t PrevWaypoint() const;
  int32_t NextIndex(int32_t i) const;
  int32_t PrevIndex(int32_t i) const;

  // ---- overtaking (racer_overtaking.cpp) ----
  void UpdateOvertaking();
  void PlanOvertaking(C_car* ahead);
  void EndOvertaking();
  void PassSameWay(C_car* target);
  void PassOncoming(C_car* target);
  void PassCrossing90(C_car* target);
  void PassCrossing270(C_car* target);
  // The way from waypoint a to p crosses an edge line: the pass side is blocked.
  void TestTrackEdges(const S_vector& p, int32_t a);
  // p lies on another car: the pass side is blocked.
  void TestCarsAt(const S_vector& p);
  void MakeDetourWaypoint(const S_vector& point, float speed, const S_vector& previous,
                          S_driver_waypoint& target) const;

  // ---- fields, in the record's order ----
  std::string name;  // at most 31 characters (an opponent's 30)
  int32_t driver_model = kDefaultDriverModel;  // row of the player index table
  uint32_t car_id = kNoCar;
  C_car* car = nullptr;
  C_player* player = nullptr;  // the player's racer only
  Y3D_frame* car_frame = nullptr;
  Y3D_frame* driver_frame = nullptr;
  int32_t grid_key = 0;    // start order; in qualification the lap time
  uint32_t lap_start = 0;  // race time at the start of the current lap
  uint8_t done = 0;
  uint8_t start_lane = 1;        // until the third segment: no lap counts
  uint8_t lap_timing_armed = 0;  // lap times are recorded only while set
  uint8_t rebuild_request = 0;   // the waypoints are rebuilt at the next update
  std::unique_ptr<C_car_driver> driver;  // opponents (and the player's run-out)
  float section_fraction = 0.0f;  // 0 on the previous cross-line, 1 on the segment's
  float skill = 1.0f;
  S_race_segment* race_segment = nullptr;  // its cross-line is the next one crossed
  uint8_t is_player = 0;
  int32_t position = 0;  // 1-based rank in the race
  uint32_t place = 0;    // finishing place, 0 while racing
  int32_t laps = 0;      // laps driven; a backward crossing takes one off
  TimeRecordPtr best_lap_record;
  TimeRecordPtr result_record;
  uint32_t best_lap = 0;     // ms, 0 none
  uint32_t finish_time = 0;  // race time at the finish
  uint8_t retired = 0;
  uint32_t upside_down_time = 0;  // slow and off its wheels
  uint32_t still_time = 0;        // within 1 m of the remembered position
  S_vector remembered_position{0.0f, 0.0f, 0.0f};
  uint32_t ghost_time = 0;
  uint32_t ghost_step = kGhostStepAtRest;
  uint8_t ghost_count = kGhostNone;
  S_driver_waypoint detour_entry;
  S_driver_waypoint detour_exit;
  C_car* pass_target = nullptr;
  int32_t pass_side = 0;  // 0 not overtaking, else a kPass* code
  uint32_t blocked_sides = 0;
  uint8_t skip_count = 0;
  uint8_t passed_count = 0;
  int32_t resume_index = 0;
  int32_t detour_index = 0;
  float pass_start_distance = 0.0f;  // squared
  int32_t entry_index = 0;
  Y3D_frame* start_frame = nullptr;
  float lane = 1.0f / 3.0f;
  uint32_t lane_keep = 1000;  // a sum of squared waypoint distances
  int32_t id = 0;             // the start mark index of the race
};
