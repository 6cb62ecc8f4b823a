// C_railway: a train of a locomotive and wagons on the rail nodes of the walk
// graph (actor type 8, "Railway"). Units: metres, m/s, m/s², milliseconds.
// Nodes are walk-graph indices (-1 none); the trail's first entry is the next
// node ahead of the locomotive. docs/railway-format.md gives the scene block
// and the save block.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"

class C_program;
class C_human;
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
  bool IsInStation() const { return drive.state >= kRailArrived && drive.state <= kRailDoorsOpen; }
  bool IsNear() const { return drive.presence == 0 || drive.presence == 2; }
  bool IsMetro() const { return metro != 0; }

  // ---- people (the riders' and use areas' own code comes later) ----
  // Id of the last walk-graph node of its route, 0 when empty.
  int32_t GetLastNode() const;
  // The frame of wagon n (0 the locomotive); none past the wagons.
  Y3D_frame* GetWagonFrame(int32_t n) const;
  // The train sends the event to the program.
  void SetWagonEvent(C_program* program, int32_t event);
  // Where a person gets on or off: the entry nearest to the human (position,
  // direction and place: 0 the train's own frame, n wagon n); false when the
  // train has none. The wagons' entries fill `entries` once they are built.
  bool FindEntry(const C_human* human, S_vector* pos, S_vector* dir, int32_t* place) const;
  // Whether a person may get on now: the train stands in a station.
  bool CanBoard() const { return IsInStation(); }
  // The entries of one wagon (those of the first entry's place), 0 without any.
  int32_t EntriesPerWagon() const;
  // Entry `entry` of wagon `wagon` counted from the first; false past the ends.
  bool GetEntryPoint(int32_t entry, int32_t wagon, S_vector* out) const;
  // Puts a walking figure on the train at the door entry's two values; false
  // refuses it. Least form until the riders are built: every figure is refused.
  bool BoardPedestrian(Y3D_frame*, int32_t, int32_t) { return false; }
  // One more person getting on or off; one less when a transition ends. The
  // train does not leave while any is.
  void AddRider() { ++rider_uses; }
  void RemoveRider() {
    if (rider_uses > 0) --rider_uses;
  }
  // A person is inside the wagon (its bounding volume drawn with the scene), or
  // left it.
  void SetInsideWagon(bool on, Y3D_frame* wagon) { inside_wagon = on ? wagon : nullptr; }
  // The outside use areas (getting on) or the inside ones (getting off)
  // offered. Least form until the use areas are built: only the kind is kept.
  void RegisterUseAreas() { inside_use_areas = 0; }
  void UnregisterUseAreas() {}
  void RegisterUseAreas2() { inside_use_areas = 1; }
  void UnregisterUseAreas2() {}
  // The train's choice between the two kinds: the inside ones when the player
  // rides it. Nothing without a player.
  void OfferUseAreas();
  void WithdrawUseAreas();
  // The same train ahead on the track is dropped when it goes.
  void ForgetTrain(const C_railway* train);

  S_railway_params params;
  S_railway_track track;
  S_railway_drive drive;
  S_railway_cars cars;
  uint8_t metro = 0;
  C_railway* train_ahead = nullptr;  // itself when there is none
  Y3D_frame* sounds[3] = {};         // running noise, bell or announcement, curve squeal
  int32_t sound_ids[3] = {};
  uint8_t doors_open = 0;  // the doors' own motion comes later

  struct S_entry {
    S_vector pos{0, 0, 0};
    S_vector dir{0, 0, 1};
    int32_t place = 0;
  };
  std::vector<S_entry> entries;
  uint8_t walk_on = 0;     // people walk on and off instead of climbing
  int32_t rider_uses = 0;  // people getting on or off
  Y3D_frame* inside_wagon = nullptr;
  uint8_t inside_use_areas = 0;
  uint8_t use_areas_offered = 0;
  // The volumes of the people inside, out of the collision grid.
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
  // Least forms until riders, doors and obstacles are built.
  bool ObstacleAhead() { return false; }
  void PushFront() {}
  void UpdateRiders(int32_t) {}
  bool HasRidersLeaving() const { return false; }
  bool HasRidersBoarding() const { return false; }
  void CallPedestrians() {}

  const char* FrameName() const;
  // Set-up (railway.cpp).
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
