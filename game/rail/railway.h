// C_railway: a train of a locomotive and wagons on the rail nodes of the walk
// graph (actor type 8, "Railway"). Units: metres, m/s, m/s², milliseconds.
// Nodes are walk-graph indices (-1 none); the trail's first entry is the next
// node ahead of the locomotive. docs/railway-format.md gives the scene block
// and the save block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/rail/rail_doors.h"
#include "game/rail/rail_rider.h"
#include "game/rail/wagon_places.h"
#include "game/world/use_area.h"
#include "platform/y3d_types.h"

class C_program;
class C_human;
struct S_rail_car;
class C_walk_graph;
struct S_walk_node;

// The scene parameter block and the save block.
inline constexpr uint32_t kRailwayChunkSize = 25;
inline constexpr uint32_t kRailwaySaveSize = 80;
inline constexpr uint32_t kRailwaySaveVersion = 1;
// Node flag bits the rail reads: a rail node, a stop node (a station), a
// block node (a tram's traffic light); a link's backward mark.
inline constexpr uint16_t kRailNodeBit = 0x04;
inline constexpr uint16_t kRailStopBit = 0x08;
inline constexpr uint16_t kRailBlockBit = 0x0800;
inline constexpr uint16_t kRailBackwardLink = 0x80;
// A rail node whose circuit the crossing scan has walked.
inline constexpr uint16_t kRailScannedBit = 0x1000;
// The trail and the plan never hold more nodes.
inline constexpr size_t kRailMaxNodes = 100;
// Squared distance from the camera beyond which a train is far (500 m).
inline constexpr float kRailFarDistanceSq = 250000.0f;
// Least time between two departures from one stop node.
inline constexpr uint32_t kRailDepartureSpacingMs = 60000;
// Kinds of DistanceToNextEvent.
inline constexpr int32_t kRailEventStop = 8;
inline constexpr int32_t kRailEventRedLight = 2048;
// Bits of the event flags of the last movement.
inline constexpr int32_t kRailPassedNode = 0x1;
inline constexpr int32_t kRailPassedStop = 0x2;
inline constexpr int32_t kRailPassedRedBlock = 0x4;

// Drive states.
enum : int32_t {
  kRailDriving = 0,
  kRailArrived = 1,
  kRailUnloading = 2,
  kRailBoarding = 3,
  kRailDoorsOpen = 4,
  kRailReady = 5,
  kRailDeparting = 6,
  kRailBlocked = 7,
  kRailBrakingForStop = 9,
  kRailRedLight = 10,
  kRailDriverDown = 11,
  kRailFollowing = 12,
};

// Flags of a traffic-light phase for trains: 1 stop, 4 go, 2 neither.
inline constexpr uint32_t kRailLightPhaseFlags[10] = {1, 1, 1, 1, 1, 4, 4, 4, 4, 2};

// A rail node where a tram waits for a road junction's light.
struct S_rail_block_node {
  int32_t road_node = -1;  // road-graph node of the junction
  int32_t rail_node = -1;  // walk-graph node
};
// The last departure from a stop node (system clock, ms).
struct S_rail_departure {
  int32_t rail_node = -1;
  uint32_t time = 0;
};

// A point of the train's swept path: where its front is at a time (s, or a
// fraction of the look-ahead).
struct S_timed_point {
  S_vector pos{0, 0, 0};
  float time = 0.0f;
};
// Time of the first contact of a sphere of radius a moving from p at v (per
// second) with a point moving along the path, widened by b; 1000 when none.
float PathContactTime(const S_vector& p, const S_vector& v, float a,
                      const std::vector<S_timed_point>& path, float b);

class C_railway;
extern std::vector<C_railway*> g_all_trains;  // in the order of their Init
extern std::vector<S_rail_block_node> g_rail_block_nodes;
extern std::vector<S_rail_departure> g_rail_departures;
// While set, every train skips its whole update (the city life is hidden).
extern uint8_t g_trains_halted;
// Empties the rail's global lists (mission end, a fresh game).
void ClearRailGlobals();
// The rail's rule for unit vectors: a nearly zero vector gets its first
// non-zero component of x, z, y replaced by its sign (y = 1 when all are 0).
void RailNormalise(S_vector& v);

// Entries: where people get on and off a car, in the car's own space (every
// car repeats the locomotive's markers).
struct S_rail_entry {
  S_vector inside{0, 0, 0};   // just inside the door ("_E" marker)
  S_vector outside{0, 0, 0};  // where a person stands on the platform ("_S" marker)
};
// A door a standing train offers the city's pedestrians (world coordinates).
struct S_door_point {
  int32_t car = 0;
  int32_t entry = 0;
  S_vector point{0, 0, 0};
  S_vector dir{0, 0, 1};  // horizontal, into the car
};
// A frame that follows a car (a projector lamp), placed from car-local values.
struct S_rail_attached {
  S_vector pos{0, 0, 0};
  S_quat rot = S_quat::MakeIdentity();
  Y3D_frame* frame = nullptr;  // held
  Y3D_frame* car = nullptr;
};
// An interior box of a car ("RAIL_COLL"): tested only through the cars' floor lists.
struct S_rail_box {
  S_coll_volume volume;
  S_matrix matrix = S_matrix::MakeIdentity();
  S_matrix inverse = S_matrix::MakeIdentity();
};
// Use codes of the areas: getting on, getting off; the tram locomotive's own.
inline constexpr uint32_t kRailUseBoard = 2007;
inline constexpr uint32_t kRailUseLeave = 2008;
inline constexpr uint32_t kTramCabUseBoard = 2016;
inline constexpr uint32_t kTramCabUseLeave = 2017;
// Entry searches reach no farther (squared metres).
inline constexpr float kRailEntryReachSq = 1000.0f;
// The dummy handed to the scene while a human is inside a car.
extern Y3D_frame* g_wagon_inside_frame;

// The train's parameters (scene block and defaults).
struct S_railway_params {
  int32_t wagon_count = 1;
  float bogie_distance = 8.0f;  // between the two track points of one car
  float car_length = 17.0f;
  float max_speed = 12.5f;
  float acceleration = 3.0f;  // speeding up and normal braking
  float mass = 10000.0f;
};

// Where the train is on its track.
struct S_railway_track {
  S_vector last_node_dir{0, 0, 0};  // front point to the next node when it became next
  std::vector<int32_t> trail;       // next node, then the nodes behind
  std::vector<int32_t> plan;        // nodes after the next node
  float trail_length = 0.0f;        // how far behind the front the trail reaches
  S_vector front{0, 0, 0};          // track point under the front bogie
  S_vector rear{0, 0, 0};
};

// The drive state machine's values.
struct S_railway_drive {
  float target_speed = 0.0f;
  float speed = 0.0f;  // never negative
  uint32_t state_timer = 10000;
  int32_t state = kRailDriving;
  int32_t resume_state = kRailDriving;
  int32_t events = 0;  // kRailPassed* of the last movement
  float braking_distance = 0.0f;
  uint32_t signal_timer = 0;
  uint32_t signal_period = 200;          // ms between bells while blocked
  int32_t presence = 0;                  // 0 near, 1 turning far, 2 turning near, 3 far
  const int32_t* light_phase = nullptr;  // the mission's phase cell at the block ahead
  uint8_t stop_request = 0;
};

// The cars: the locomotive is car 0, wagon i is car i + 1.
struct S_railway_cars {
  std::vector<float> sway;  // phase per car, radians
  std::vector<S_vector> wagon_pos, wagon_dir;
  std::vector<Y3D_frame*> wagon_frames;  // entries may be null
  std::vector<S_vector> pos_delta, dir_delta;
  std::vector<S_coll_volume> volumes;
  std::vector<S_matrix> matrices, inverses;  // per volume
  Y3D_frame* dummy_col = nullptr;
  S_vector push_velocity{0, 0, 0};
  float inverse_inertia = 0.0f;
  float middle_of_length = 0.0f;
  int32_t material = 0;
};

class C_railway : public C_actor {
public:
  C_railway();
  ~C_railway() override;

  // ---- actor operations ----
  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  bool SetFrame(Y3D_frame* frame) override;
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  void CopyFrom(C_actor* other) override;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;
  void GameInit() override;
  void GameDone() override;
  void GetVelocity(S_vector* out) override;
  int32_t GetMaterial(Y3D_frame*) override { return cars.material; }
  // Switched off (mode held): sounds released, the cars hidden and out of
  // the collision world and the HUD.
  void OnModeChange() override;
  bool GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame* unused) override;
  bool TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my, float mz,
                    float r, float* out_f, C_actor** out_hit) override;
  // A touch: the car touched stops the train (a fast car breaks its windows
  // near the point); a rider touched is thrown off.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  // Area damage (kind 2) breaks windows and kills riders; a shot (kind 0)
  // hits what its ray meets: a window, a person, a rider or the driver.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;

  // ---- driving ----
  void SetDriveState(int32_t state);
  // One movement of dt ms along the track, placing every car.
  void Advance(int32_t dt_ms);
  // Distance from the front to the next node, with its kind (0, stop or red
  // light); -1 with kind 0 when the trail is empty.
  float DistanceToNextEvent(int32_t* kind) const;
  // A block node whose junction light shows stop for this train's travel.
  bool IsRedLightNode(int32_t node);
  // The target speed the coming curves allow.
  float CurveSpeed() const;
  void ExtendTrail(const S_vector& from);
  void PlanAhead(int32_t node, float distance);
  // The point at chord distance r from p along the trail, searching from
  // trail entry k on (k carried from call to call).
  S_vector PointAlongTrail(const S_vector& p, float r, size_t& k) const;
  void PlaceCar(int32_t dt_ms, int32_t car, S_vector& position, S_vector& direction,
                const S_vector& front_point, const S_vector& rear_point);
  // May the train leave the stop node now (one departure a minute per node).
  bool ClaimDeparture(int32_t node);
  // The first train whose next node lies ahead on the track (itself when
  // none); within 40 m of its last car the train follows it.
  void FindTrainAhead();
  void CheckTrainAhead();
  // The wheels squeal in a sharp curve near the next node.
  void UpdateCurveSound();
  // A car would meet the train within the next 6 s, or something the front
  // pushed asks it to stop (the request is used up); a metro train never
  // stops for them. The cars come from the mission's index.
  bool ObstacleAhead();
  // Whether one of the cars would meet the train within the next 6 s
  // (the state timer restarts when one would).
  bool CarsAhead(const std::vector<S_rail_car>& cars);
  // How far from its front a car is tested (m).
  float ObstacleRange() const;
  bool IsInStation() const { return drive.state >= kRailArrived && drive.state <= kRailDoorsOpen; }
  bool IsNear() const { return drive.presence == 0 || drive.presence == 2; }
  bool IsMetro() const { return metro != 0; }

  // ---- people (railway_entries.cpp, railway_riders.cpp) ----
  // Id of the last walk-graph node of its route, 0 when empty.
  int32_t GetLastNode() const;
  // The locomotive for 0, wagon n for 1 <= n <= wagon count, none beyond.
  Y3D_frame* GetWagonFrame(int32_t car) const;
  // The train sends the event to the program.
  void SetWagonEvent(C_program* program, int32_t event);
  // The marker scan of the locomotive model: entries, place rows, interior
  // boxes, door leaves and windows (doors and windows also of each wagon).
  void ScanWagonFrames();
  void AddEntry(const S_rail_entry& entry) { entries.push_back(entry); }
  void BuildUseAreas();
  // Where a human gets on (outside point, world) or off (inside point,
  // car-local), facing into or out of the car; car in/out. False beyond 31.6 m.
  bool FindEntry(const C_human* human, S_vector* pos, S_vector* dir, int32_t* car) const;
  bool FindEntryOutside(const C_human* human, S_vector* pos, S_vector* dir, int32_t* car) const;
  bool FindEntryInside(const C_human* human, S_vector* pos, S_vector* dir) const;
  // The nearest entry on the car's positive-x side: outside point in world
  // coordinates with the car nearest to the position, or inside point in car
  // coordinates; directions flat.
  bool FindNearestEntryOnWagon(const S_vector& world_pos, S_vector* pos, S_vector* dir,
                               uint32_t* car) const;
  bool FindNearestEntry(const S_vector& local_pos, S_vector* pos, S_vector* dir) const;
  // Entry `entry` of car `car`: its outside point (world) and the flat
  // direction into the car; false past the ends or without the car's frame.
  bool GetEntryPoint(int32_t entry, int32_t car, S_vector* point, S_vector* dir = nullptr) const;
  // Entries of each car.
  int32_t EntriesPerWagon() const { return static_cast<int32_t>(entries.size()); }
  // Boarding is possible: standing at a stop, or a tram standing still in the street.
  bool CanBoard() const;
  // One more person getting on or off; one less when a transition ends. The
  // train does not leave while any is.
  void AddRider() { ++rider_uses; }
  void RemoveRider() {
    if (rider_uses > 0) --rider_uses;
  }
  // A human is inside the car (the scene draws the car's inside), or left it.
  void SetInsideWagon(bool on, Y3D_frame* car_frame);
  // The boarding areas (getting on) or the exit areas (getting off) in the
  // mission's use-area list.
  void RegisterUseAreas();
  void UnregisterUseAreas();
  void RegisterUseAreas2();
  void UnregisterUseAreas2();
  // The train's choice between the two kinds: the exit areas when the player
  // rides it. Nothing without a player.
  void OfferUseAreas();
  void WithdrawUseAreas();
  // The door points on the cars' positive-x side go to the city's pedestrians.
  void CallPedestrians();
  // The lamps of the car models for the mission's night flag.
  void SetupLamps();
  // The last steps of the start (railway_crew.cpp): night lights and lamps,
  // the driver, seated passengers, block nodes at road junctions.
  void SetupCrew();
  void SetupNightLights();
  void SetupDriver();
  void SeatPassengers();
  int32_t PassengerAttempts() const;
  void ScanCrossings();
  // A walking pedestrian's model becomes a rider heading for a door (car and
  // entry wanted, or -1); false when the car has no free place.
  bool BoardPedestrian(Y3D_frame* model, int32_t car, int32_t entry);
  // The rider leaves the train and its model walks on as a city pedestrian.
  void ReleaseRider(C_rail_rider* rider);
  // The car (0 the locomotive) whose position is nearest.
  uint32_t NearestCar(const S_vector& position) const;
  void PanicCar(uint32_t duration_ms, uint32_t car);
  // Near trains only: a rider still has to get off / get on.
  bool HasRidersLeaving() const;
  bool HasRidersBoarding() const;
  void UpdateRiders(int32_t dt_ms);
  // The same train ahead on the track is dropped when it goes.
  void ForgetTrain(const C_railway* train);

  // ---- a train of the line manager's pool (railway_presence.cpp) ----
  // It stands at rest with its front on the node, facing along the
  // direction, its cars on the track behind.
  void PlaceOnLine(int32_t node, const S_vector& direction);
  // Shown when near the camera (in the collision world and the HUD), and in
  // the list of trains.
  void JoinLine();
  // Off the track: hidden, out of the collision world, the HUD, the use
  // areas and the list of trains.
  void LeaveLine();
  // The train's own part of its save blob, after the actor's.
  void WriteTrainBlock(ByteWriter& out) const;
  bool ReadTrainBlock(ByteReader& in);

  S_railway_params params;
  S_railway_track track;
  S_railway_drive drive;
  S_railway_cars cars;
  uint8_t metro = 0;
  // A train of the line manager's pool: it starts off the track and joins
  // the list of trains only while it runs on a line.
  uint8_t pooled = 0;
  C_railway* train_ahead = nullptr;  // itself when there is none
  Y3D_frame* sounds[3] = {};         // running noise, bell or announcement, curve squeal
  int32_t sound_ids[3] = {};
  C_rail_doors doors;
  C_rail_windows windows;
  C_wagon_places places;
  std::vector<S_rail_entry> entries;
  std::vector<std::unique_ptr<S_rail_box>> boxes;
  std::vector<std::vector<S_coll_volume*>> floors;  // per car: the interior boxes
  // (wagon count + 1) x entry count each, car k's entry j at k x count + j.
  std::vector<S_use_area> boarding_areas, exit_areas;
  std::vector<C_rail_rider*> riders;  // owned, the driver excepted
  std::vector<S_coll_volume*> rider_volumes;  // owned: the spheres of people boarding
  C_rail_rider driver;
  std::vector<S_rail_attached> attached;
  std::vector<Y3D_frame*> lights;  // held: the cars' point lights at night
  S_y3d_box loco_box;
  uint8_t walk_on = 0;     // people walk on and off (metro) instead of climbing
  int32_t rider_uses = 0;  // people getting on or off
  Y3D_frame* inside_wagon = nullptr;  // the car whose inside the scene draws
  uint8_t use_areas_offered = 0;
  // The volumes of the humans inside, out of the collision grid.
  std::vector<S_coll_volume*> wagon_objects;
  std::vector<int32_t> route;
  C_program* wagon_event_program = nullptr;
  int32_t wagon_event = 0;

private:
  // The drive states (railway_drive.cpp).
  void DriveStep(int32_t dt_ms);
  void Move(int32_t dt_ms);
  void StopAtNode();
  void NormalBraking(int32_t dt_ms);
  void RunningNoiseVolume();
  void SoundOn(int32_t i, bool on);
  void RingBell();
  // The late update's steps (railway_presence.cpp).
  void ComeNear();
  void GoFar();
  void PlaceNear();
  void PlaceFar();
  // Obstacles and contacts (railway_obstacles.cpp).
  void BuildSweptPath(std::vector<S_timed_point>& out);
  void PushFront();
  // A rider thrown off: its place and sphere freed, its model walks on in
  // the city.
  void DropRider(C_rail_rider* r);
  C_rail_rider* RiderOfModel(const Y3D_frame* model) const;
  Y3D_frame* TouchedFrame(const S_vector& point) const;
  bool ShotFrame(Y3D_frame* f, int32_t kind, const S_vector* hit_dir, const S_vector* origin,
                 const S_vector* normal, float damage, C_actor* attacker, int32_t part);
  bool ContactAt(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, Y3D_frame* touched);
  // Riders (railway_riders.cpp): one step of the rider's state; false when
  // the rider left the train.
  bool StepRider(C_rail_rider* rider, int32_t dt_ms);
  void RiderJoinsCar(C_rail_rider* r);
  void RiderLeavesCar(C_rail_rider* r);
  void RiderDies(C_rail_rider* r);
  void FloorTest(C_rail_rider* r);
  // Set-up and release of the people's records (railway_entries.cpp).
  void AddInteriorBox(Y3D_frame* marker);
  void FreePeople(bool park_models);

  const char* FrameName() const;
  // Set-up (railway.cpp).
  // A car's rocking phase; a pool train's draws from the second sequence.
  float SwayPhase() const;
  uint32_t SoundKey() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
  void BuildWagons();
  void BuildSounds();
  void BuildVolumes();
  void PlaceVolumes();
  // Starts the route at the node and places the cars on it.
  void StartRoute(int32_t node);
  // The mission's light phase cell for the locomotive's axis of travel.
  const int32_t* LightPhaseCell();
};

inline C_railway* AsRailway(C_actor* actor) {
  return actor && actor->GetType() == kActorRailway ? static_cast<C_railway*>(actor) : nullptr;
}
