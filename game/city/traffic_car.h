// C_traffic_car: the city traffic manager (actor type 12, "Traffic_car"), one
// per mission that has traffic. Its scene parameters (traffic_params.h) name
// the car kinds; at mission start (GameInit) it builds a pool of parked cars
// per kind, each with its computer driver; every frame (Update, UpdateLate)
// it puts pooled cars on the road out of the camera's sight, routes them over
// the mission's road graph (traffic_routes.h) and takes them off again behind
// the camera. Traffic cars are in no tick list of the mission: the manager
// ticks them. GameDone parks the cars in the game's actor store.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/city/traffic_params.h"
#include "game/city/traffic_routes.h"
#include "game/framework/actor.h"
#include "game/human/anim_player.h"

class C_car;
class C_car_driver;
class C_enemy;
class C_road_graph;
class Y3D_anim_set;
class Y3D_frame;

// Driver request flags of the traffic.
enum : uint32_t {
  kTrafficYield = 0x1,       // the car gives way to a car that blocks it
  kTrafficStopRequest = 0x2  // make a roadside stop
};

inline constexpr uint16_t kTrafficSaveVersion = 1;

// One traffic car with what it needs; lives in a kind's pool.
struct S_traffic_slot {
  uint8_t active = 0;              // on the road
  Y3D_frame* car_frame = nullptr;  // named "traffic_element"
  Y3D_frame* home_frame = nullptr;
  C_car* car = nullptr;
  C_car* home_car = nullptr;
  std::unique_ptr<C_car_driver> driver;
  float camera_distance = 0.0f;
  Y3D_frame* driver_model = nullptr;
  Y3D_frame* passenger_model = nullptr;
  // The seat-1 figure of an ordinary car, which the slot stops managing once
  // the car is on the road; kept to be released with the pool.
  Y3D_frame* second_figure = nullptr;
  C_anim_player door_anim;  // a figure getting out of or into the car
  Y3D_frame* door_figure = nullptr;  // the figure getting out, bound to door_anim
  int32_t door_anim_left = 0;        // ms of the door animation still to play
  uint8_t door_anim_running = 0;
  uint8_t driverless = 0;
  uint8_t door_anim_getting_in = 0;
  uint8_t no_roadside_stop = 0;
  uint8_t police = 0;
  uint8_t replaced = 0;
  uint8_t release_request = 0;
  uint8_t schedule_used = 0;
  uint8_t temporary = 0;
  uint8_t gang = 0;
  int32_t kind = 0;  // in the manager's kinds
  int32_t variant = 0;
  S_traffic_route route;  // the lanes and links of the driver's waypoints

  S_traffic_slot();
  ~S_traffic_slot();
  S_traffic_slot(const S_traffic_slot&) = delete;
  S_traffic_slot& operator=(const S_traffic_slot&) = delete;
  // An ordinary car: neither police nor gang.
  bool Ordinary() const { return !police && !gang; }
};

// What the traffic did since mission start, for the log and the tests.
struct S_traffic_counts {
  uint32_t spawned = 0;    // placements since Init
  uint32_t recycled = 0;   // cars taken off the road since Init
  uint32_t junctions = 0;  // junctions passed by the cars since Init
  float metres_driven = 0.0f;
  uint32_t roadside_stops = 0;  // stops started
  uint32_t figures_out = 0;     // drivers who got out at a stop
  uint32_t figures_in = 0;      // people who got into a stopped car
};

class C_traffic_car : public C_actor {
public:
  C_traffic_car();
  ~C_traffic_car() override;

  // ---- actor operations (traffic_car.cpp) ----
  void Update(int32_t dt_ms) override { Tick(dt_ms); }
  void UpdateLate(int32_t dt_ms) override { UpdateCars(dt_ms); }
  void UpdateAlt(int32_t) override {}
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  // The save blob: the actor's, then the version word 1 (no car is saved).
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void CopyFrom(C_actor* other) override;
  void GameInit() override;
  void GameDone() override;
  void OnModeChange() override;
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  bool TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my, float mz,
                    float r, float* out_f, C_actor** out_hit) override;

  // Releases every car that was handed to the traffic from outside (the
  // mission's end).
  void RemoveAddedCars();
  // Drops every pointer to an actor that goes away: the drivers' obstacles,
  // the taken cars and the player.
  void ForgetActor(const C_actor* actor);

  // ---- the tick (traffic_tick.cpp) ----
  void Tick(int32_t dt_ms);
  void UpdateCars(int32_t dt_ms);
  void SpawnCar();
  bool FindSpawnSegment(uint16_t& near_element, uint16_t& far_element);
  bool FindFarNode(uint16_t& node, int32_t& link);
  void RecycleCar(int32_t position, bool keep_other_car);
  // ---- handed-back cars and gang chases (traffic_returned.cpp) ----
  // A car handed back with AddCarToTraffic goes on the road where it stands,
  // without the space checks; false when no drive starts there.
  bool PlaceReturnedSlot(S_traffic_slot& slot);
  // With the road full and a handed-back car waiting: one car out of the
  // camera's sector (else the first away from the camera) leaves the road.
  void ReleaseForReturned();
  // Gang chases that ended and whose car stands: the crew gets out.
  void EndGangChases();
  // 0.7 + 0.3 (1 - sin a) for the angle a between the camera direction and
  // the direction to the point; 0.7 from a right angle on.
  float ViewFactor(const S_vector& point) const;

  // ---- fields ----
  uint8_t camera_tracking = 0;
  std::vector<S_traffic_slot*> active_table;  // effective max cars long
  std::vector<std::vector<std::unique_ptr<S_traffic_slot>>> pools;
  std::vector<int32_t> schedule;
  int32_t schedule_cursor = 0;
  int32_t active_count = 0;
  int32_t effective_max_cars = 0;
  float current_spawn_distance = 0.0f;
  S_traffic_params params;
  S_vector camera_pos{0, 0, 0};
  S_vector camera_dir{0, 0, 1};
  C_road_graph* road_graph = nullptr;
  C_actor* player = nullptr;
  uint8_t initialised = 0;
  uint32_t spawn_timer = 0;
  uint32_t roadside_stop_timer = 0;
  S_traffic_counts counts;

  // ---- figures and roadside stops (traffic_figures.cpp) ----
  // The seated figures and the HUD map mark of a pooled car.
  void SeatFigures(S_traffic_slot& slot, const S_traffic_car_kind& kind,
                   Y3D_anim_set* const seated[2]);
  // Takes the slot's figures off the car and releases them (the pool goes).
  void ReleaseFigures(S_traffic_slot& slot);
  // The figure at the wheel shows only near the camera and while the car
  // drives.
  void ShowFigures(S_traffic_slot& slot, bool stopped);
  // A roadside stop starts when the car, on a point of a road with a kerb
  // lane, is far enough from its waypoint: it moves to the kerb and stops.
  bool StartRoadsideStop(S_traffic_slot& slot);
  // The kerb lane is taken: the car stays in its lane and drives on.
  void GiveUpRoadsideStop(S_traffic_slot& slot);
  // The car stands at the kerb: a copy of the driver gets out through door 0.
  void DriverGetsOut(S_traffic_slot& slot);
  // Advances a figure getting out or in; true while it plays (the car waits).
  bool StepDoorAnim(S_traffic_slot& slot, uint32_t dt);

private:
  void BuildPool(size_t kind_index, int32_t pool_size);
  bool PrepareSlot(S_traffic_slot& slot, const S_traffic_car_kind& kind, int32_t variant);
  void RefreshCamera();
  // One position of the tick; false when the car was released.
  bool TickCar(int32_t i, uint32_t dt, bool& stop_allowed);
  bool PlaceSlot(S_traffic_slot& slot);
  // The placed car's seat weights, steering rates, collisions and fuel.
  static void ReadyToDrive(C_car& car, const S_traffic_slot& slot);
  Y3D_anim_set* seated_anims_[2] = {};  // while GameInit builds the pools
};

// The actor as the traffic manager (type 12), or null.
inline C_traffic_car* AsTrafficCar(C_actor* actor) {
  return actor && actor->type == kActorTrafficCar ? static_cast<C_traffic_car*>(actor) : nullptr;
}
inline const C_traffic_car* AsTrafficCar(const C_actor* actor) {
  return actor && actor->type == kActorTrafficCar ? static_cast<const C_traffic_car*>(actor)
                                                  : nullptr;
}

// A bridge and the road node nearest to it.
struct S_traffic_bridge_node {
  C_actor* bridge = nullptr;
  uint16_t node = kRoadNone;
};

// ---- the traffic's global lists (emptied by GameDone, never freed) ----
extern std::vector<S_traffic_slot*> g_traffic_slots;         // cars on the road
extern std::vector<S_traffic_slot*> g_traffic_stopped_cars;  // at a roadside stop
extern std::vector<C_car*> g_traffic_taken_cars;             // driver taken out
extern std::vector<S_traffic_bridge_node> g_traffic_bridge_nodes;
extern std::vector<S_traffic_slot*> g_traffic_returned_slots;  // handed to the traffic
extern uint8_t g_traffic_hidden;
extern uint8_t g_traffic_spawn_off;
extern int32_t g_traffic_police_count;
extern int32_t g_traffic_gang_count;
extern int32_t g_traffic_car_counter;
extern int32_t g_traffic_detail;
extern float g_traffic_gang_factor;

const std::vector<S_traffic_slot*>& GetTrafficSlots();
const std::vector<S_traffic_slot*>& GetStoppedTrafficCars();

// A gang car that left the traffic and its crew (either may be null).
struct S_traffic_chase {
  C_car* car = nullptr;
  C_enemy* driver = nullptr;
  C_enemy* passenger = nullptr;
};
extern std::vector<S_traffic_chase> g_traffic_chases;

// ---- cars leaving or joining the traffic (traffic_special.cpp, traffic_returned.cpp) ----
// Up to count traffic police cars (the newest first) become police car
// actors, appended to out: only those within reach of the target (ahead of
// the car with ahead_only) with a clear line to it; with allowed given, only
// that car or one whose driver is dead. The number made.
int32_t SpawnPoliceCar(C_actor* target, std::vector<C_car*>& out, int32_t count, bool ahead_only,
                       C_car* allowed, float max_distance_squared);
// The gang car's crew chases the hitter (or the man at its wheel).
void SpawnGangCar(C_car* car, C_actor* hitter);
// A police car handed back to the traffic: it drives on as a traffic police
// car from where it stands, its crew leaves; false when no drivable route
// starts there. True (nothing done) for a car already in the traffic.
bool AddCarToTraffic(C_car* car);
// Takes a car handed back with AddCarToTraffic out of the traffic again.
void RemoveCarFromTraffic(C_car* car);
void DecTrafficPoliceCount();
void DecTrafficGangCount();

// Takes the car out of traffic; the figure handed over (the passenger, else
// the driver), or null for a car the traffic does not drive.
Y3D_frame* TakeCarFromTraffic(C_car* car);
// The car a person gets into: the same car for a car the traffic does not
// drive, else a standalone car that takes the traffic car's place (null when
// it cannot be made); a car already taken over is refuelled and returned.
C_car* ReplaceTrafficCar(C_car* car);
// The first traffic car on the road that has the point ahead of it, or null.
C_car* FindTrafficCarAhead(const S_vector* point);
// A pedestrian gets into a traffic car standing at a roadside stop (or one
// whose driver was taken out) and drives it on; false for any other car.
bool BoardTrafficCar(Y3D_frame* figure, C_car* car);
// Traffic cars whose current (or previous) waypoint is the bridge's road node.
int32_t CountTrafficCarsAt(const C_actor* bridge);

// Shows (when the mission allows) or hides every traffic car on the road;
// 1 in g_traffic_hidden while hidden.
void SetTrafficHidden(uint8_t hide);
inline void SetTrafficVisible(bool on) { SetTrafficHidden(on ? 0 : 1); }

// What a blow against a traffic car means to the city: an active traffic
// police car reports its hitter for ramming; a gang car rammed harder than 5
// by the player starts a chase; a traffic car's built-in driver shot dead is
// replaced by his dead model. The car code calls them on every such hit.
void ReportPoliceCarHit(C_car* car, C_actor* hitter, float strength);
void ProvokeGangCar(C_car* car, C_actor* rammer, float strength);
void KillTrafficDriver(C_car* car, Y3D_frame* driver_frame);

// Empties the traffic's lists and puts its counters and factors back as a
// fresh process has them.
void ResetTrafficGlobals();
