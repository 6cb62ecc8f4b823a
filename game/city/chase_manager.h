// C_chase_manager: drives the cars whose crews pursue somebody or must get
// somewhere by road (hunts, car trips and crews, gang cars). The mission owns
// one; each managed car has an entry with its own computer driver. Callers
// poll GetCarState (0 running, 1 arrived, 2 gave up, 3 driver dead, 4
// wrecked; 1 for a car without an entry) and end the entry with RemoveCar.
// The save blob's layout is in docs/chase-save.md.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/city/traffic_routes.h"
#include "platform/math3d.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_car;
class C_car_driver;
class C_road_graph;

// Bits of S_chase_entry::flags.
enum : uint32_t {
  kChaseRoute = 0x1,             // pursuit along a planned route
  kChaseDirect = 0x2,            // straight at the target
  kChaseClose = 0x4,             // close pursuit: tactics
  kChaseFollowRoute = 0x10,      // AddCarFollowRoute
  kChaseToPointDirect = 0x20,    // AddCarToPoint, straight
  kChaseToPointRoad = 0x40,      // AddCarToPoint, by road
  kChaseStayBehind = 0x100,      // option: stay behind, brake within 8 m
  kChaseGroup = 0x200,           // option: cars share the target's two sides
  kChaseSideFront = 0x400,       // option: side attack, alongside the front
  kChaseOvertake = 0x800,        // option: overtake and cut in
  kChaseSideRear = 0x1000,       // option: side attack, alongside past the rear
  kChaseStuck = 0x100000,        // road drive: working itself free
  kChaseNoWait = 0x200000,       // option: no standstill check, no group attack
  kChaseSide1 = 0x1000000,       // the side of an approach: set 1, clear 0
  kChaseSidesHeld = 0x2000000,   // both sides held: chase until touched
  kChaseGroupSideA = 0x4000000,  // the group chase sent it into a side attack
  kChaseGroupSideB = 0x8000000,
  kChaseAhead = 0x20000000,      // overtaking: ahead of the target
  kChaseContact = 0x40000000,    // side attack: contact
  kChaseApproach = 0x80000000,   // side attack or overtaking: approaching
};
// The caller's option bits that AddCar keeps.
inline constexpr uint32_t kChaseOptionMask = 0x201F00;

enum : int32_t {
  kChaseRunning = 0,
  kChaseArrived = 1,
  kChaseGaveUp = 2,
  kChaseDriverDead = 3,
  kChaseWrecked = 4,
};

enum : int32_t {
  kChaseModePursue = 1,
  kChaseModeToPoint = 2,
  kChaseModeFollowRoute = 3,
  kChaseModeDrive = 4,
};

inline constexpr uint16_t kChaseSaveVersion = 6;
inline constexpr uint32_t kChaseRecordSize = 184;
inline constexpr uint32_t kChaseWaypointSize = 112;
// A frame longer than this counts as this long, ms.
inline constexpr int32_t kChaseMaxDt = 83;
// The red HUD mark of a chasing car (alpha, red, green, blue).
inline constexpr uint32_t kChaseMarkColour = 0xFFFF0000u;

struct S_chase_entry {
  C_car* car = nullptr;
  std::unique_ptr<C_car_driver> driver;
  C_actor* target_car = nullptr;  // the target's car, else the target; null without one
  C_actor* target = nullptr;      // the pursued human, or null
  S_vector point{0.0f, 0.0f, 0.0f};  // destination without a target
  uint32_t flags = 0;
  int32_t state = kChaseRunning;
  int32_t mode = 0;
  int32_t timer = 0;    // route time in pursuit, standstill time on the road
  int32_t tick_ms = 0;  // the 200/500 ms checks and the overturned clock
  C_actor* blocker = nullptr;
  float limit = 0.0f;      // ms (modes 1, 2); the squared distance (mode 3)
  float threshold = 0.0f;  // waypoint index (modes 1, 2); m/s (mode 3)
  int32_t horn_ms = 0;
  // The lanes of the driver's waypoints (link binding, lane map).
  S_traffic_route route;

  S_chase_entry();
  ~S_chase_entry();
  S_chase_entry(S_chase_entry&&) noexcept;
  S_chase_entry& operator=(S_chase_entry&&) noexcept;
};

struct S_chase_bridge {
  C_actor* bridge = nullptr;
  uint16_t node = kRoadNone;
};

// One entry as the save blob holds it, before its actors are looked up.
struct S_chase_record {
  uint8_t bytes[kChaseRecordSize] = {};
  std::vector<uint8_t> waypoints;  // count x 112 bytes
  uint16_t WaypointCount() const;
};

class C_chase_manager {
public:
  C_chase_manager();
  ~C_chase_manager();

  // ---- entries (chase_manager.cpp) ----
  void InitBridges();
  void Done();
  bool IsChasing(const C_actor* actor) const;
  // Pursue the target (mode 1), or drive to the point without one (mode 2).
  bool AddCar(C_car* car, C_actor* target, uint32_t flags, uint32_t time_limit_s,
              const S_vector& point, float factor);
  // Follow a road route to end, waiting for the target when it falls behind
  // farther than distance (mode 3).
  bool AddCarFollowRoute(C_car* car, C_actor* target, const S_vector& end, bool zero_limit,
                         float speed_kmh, float distance, float factor);
  // Drive to the point, straight or by road (mode 4).
  bool AddCarToPoint(C_car* car, const S_vector& point, bool direct, bool zero_limit,
                     uint32_t flags);
  void RemoveCar(C_car* car);
  int32_t GetCarState(const C_car* car) const;
  bool SetCarState(C_car* car, int32_t state);
  int32_t GetCarValue(const C_car* car) const;
  int32_t GetRouteTime(const C_car* car) const;
  void OnActorRemoved(C_actor* actor);
  void SetChaseCarMaxLevel(bool on);
  S_chase_entry* Find(const C_car* car);

  // ---- the frame (chase_tick.cpp, chase_tactics.cpp) ----
  void Tick(int32_t dt_ms);
  void ClosePursuit(S_chase_entry& e, uint32_t dt);
  void AvoidBlocker(size_t index, uint32_t dt);

  // ---- the save blob (chase_save.cpp) ----
  int32_t GetSaveSize() const;
  bool Save(ByteWriter& out) const;
  // Reads the whole blob before it changes anything: a damaged blob leaves
  // the entries as they were.
  bool Load(ByteReader& in);
  // Whether a blob is whole; changes nothing.
  static bool CheckBlob(ByteReader& in);

  std::vector<S_chase_bridge> bridges;
  std::vector<S_chase_entry> entries;
  C_road_graph* road_graph = nullptr;
  uint32_t logged_phases = 0;  // phase changes told in the log

private:
  C_road_graph* Graph();
  S_chase_entry* NewEntry(C_car* car);
  void EraseEntry(size_t index);
  // Route planning (chase_routes.cpp): waypoints for the road route between
  // two road elements; false when no route exists.
  enum { kPlanPursuit, kPlanFollow, kPlanDrive };
  bool PlanRoute(S_chase_entry& e, uint16_t from, uint16_t to, int kind, const S_vector& start,
                 const S_vector& end);
  bool MakeLanePositions(S_chase_entry& e);
  void BindLinks(S_chase_entry& e);
  // The waypoint before a light-controlled node waits on its light (or bridge).
  void BindLights(S_chase_entry& e);
  bool WriteEntry(const S_chase_entry& e, ByteWriter& out) const;
  bool Savable(const S_chase_entry& e) const;
  // Phases of the tick.
  void RoutePursuit(size_t i, uint32_t dt);
  void DirectPursuit(size_t i, uint32_t dt);
  void CommonChecks(S_chase_entry& e, uint32_t dt);
  void FollowRoute(size_t i, uint32_t dt);
  void RoadDrive(S_chase_entry& e, uint32_t dt);
  void Horn(S_chase_entry& e, uint32_t dt);
  void BrakeNearTarget(S_chase_entry& e);
  void HoldFinished();
  // The log tells of a phase change and of the end of a chase.
  void LogChange(const S_chase_entry& e, uint32_t phase);
};

// g_chase_top_level: while set, an added car runs its highest set-up level.
extern uint8_t g_chase_top_level;
void SetChaseCarMaxLevel(uint8_t on);

// A waypoint of a chase's own: speed, corner radius, lane slot 0 of one
// type-2 lane, reserving.
S_driver_waypoint ChaseWaypoint(const S_vector& at, float speed, float radius);
