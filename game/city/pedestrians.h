// The city pedestrians: light records (C_pedestrian), each with its own model
// frame, that walk the mission's walk graph. A population (C_traffic_person,
// traffic_person.h) owns most of them and spawns them near the camera; a
// record made at a frame (a person leaving a car) has no owner and is deleted
// when it despawns. g_pedestrians lists every spawned record, owned or not;
// nothing else keeps a record alive. Their reactions and taxi rides are
// declared at the end of this header.
#pragma once

#include <cstdint>
#include <vector>

#include "game/human/anim_player.h"
#include "game/navigation/collision_world.h"
#include "game/world/use_area.h"
#include "platform/math3d.h"

class C_actor;
class C_anim_player;
class C_car;
class C_railway;
struct S_door_point;
class C_traffic_person;
class Y3D_animation;
class Y3D_frame;
class Y3D_visual;

// Frame name of every pedestrian's model.
inline constexpr char kPedestrianFrameName[] = "p_traff_elem";
// The use code the player's use of a pedestrian carries.
inline constexpr uint32_t kPedestrianUseCode = 2014;
// Animation state of walking (what a spawn asks for first).
inline constexpr int32_t kPedestrianAnimWalk = 6;
inline constexpr uint32_t kPedestrianSpawnPeriodMs = 113;
inline constexpr int32_t kBoardCarPeriodMs = 2123;
// Roles of the model's "back1" code.
enum : uint8_t {
  kPedestrianOrdinary = 0,
  kPedestrianPolice = 1,
  kPedestrianPoliceB = 3,
  kPedestrianArmed = 4,
};

class C_pedestrian {
public:
  C_pedestrian();
  ~C_pedestrian();
  C_pedestrian(const C_pedestrian&) = delete;
  C_pedestrian& operator=(const C_pedestrian&) = delete;

  // ---- model set-up (pedestrians.cpp) ----
  // The model of an owned record: parked by an earlier mission, or loaded
  // (false when it cannot be).
  bool InitFromModel(const char* model_name, C_traffic_person* population);
  // A frame that becomes a record without owner; false when the record has
  // a model already.
  bool AdoptModel(Y3D_frame* frame);
  // Lets the model go: an owned record parks it for the next mission, one
  // without owner releases it.
  void ReleaseModel();

  // ---- spawning (pedestrians.cpp) ----
  // Near the camera on the walk graph; false when no place was found.
  bool Spawn(bool first_pass, float near_distance, float far_distance);
  // Where the model stands; false without a model or a graph node nearby.
  bool SpawnAtFrame(bool mixed_links, bool look_ahead);
  // Off the street: hidden, unlisted; a record without owner is deleted, so
  // nothing may touch it after this call.
  void Despawn();

  // ---- despawning rules (pedestrians.cpp); true when the record despawned ----
  // The fade in or out of one frame (after the spawn grace's step).
  bool UpdateFade(int32_t dt_ms);
  // Whether the model is in the camera's sector, and how long it was not.
  void UpdateSector(int32_t dt_ms);
  // Far from the camera, or an unowned record long out of the sector.
  bool DespawnTests();
  // The opacity, passed to the base visual.
  void SetOpacity(float value);
  bool PoliceType() const { return role == kPedestrianPolice || role == kPedestrianPoliceB; }
  float Health() const { return health; }

  // ---- behaviour (pedestrian_behaviour.cpp) ----
  void Update(int32_t dt_ms);
  bool NextWaypoint();
  // A line of the motion from the body's middle meets something.
  bool Blocked(const S_vector& ahead);
  // A killed pedestrian reports its model name to the mission's kill events.
  void React(int32_t event);
  void StartTaxiRide();

  // ---- fields ----
  uint8_t dead = 0;
  C_traffic_person* owner = nullptr;
  C_anim_player* anim = nullptr;  // the pool's player while active
  uint8_t active = 0;
  S_vector pos{0, 0, 0};  // feet
  S_vector dir{0, 0, 1};  // facing, horizontal
  S_vector step{0, 0, 0};
  S_vector prev_pos{0, 0, 0};
  Y3D_frame* model = nullptr;
  Y3D_frame* head_prop = nullptr;
  float despawn_distance = 90.0f;
  Y3D_frame* hand_prop = nullptr;
  uint8_t in_camera_sector = 0;
  float camera_distance_sq = 0.0f;
  int32_t spawn_grace = 0;
  uint32_t out_of_sector_time = 0;  // ms
  int32_t node = -1;
  S_vector target{0, 0, 0};
  float path_width = 0.0f;  // m
  float fall_speed = -1.0f;  // m/s; -1 on the ground
  int32_t ground_misses = 0;
  int32_t prev_node = -1;
  S_vector path_points[4] = {};
  int32_t path_mode = -1;  // -1 the graph; n >= 0 explicit points left
  uint8_t to_node_after_path = 0;
  Y3D_visual* base_visual = nullptr;
  float opacity = 0.0f;
  int32_t fade = 0;  // per second: 1 in, -1 out
  S_coll_volume volume;
  S_matrix inv_world = S_matrix::MakeIdentity();
  int32_t volume_hold = 0;
  uint8_t in_collision_world = 0;
  float scale = 1.0f;
  uint8_t gender = 0;  // 1 a woman
  uint8_t class_b = 0;
  uint8_t role = kPedestrianOrdinary;
  float health = 0.0f;
  int32_t anim_state = 0;
  int32_t anim_request = 0;
  int32_t anim_next = 0;
  uint8_t anim_once = 0;
  uint8_t anim_next_once = 0;
  int32_t anim_once_left = 0;
  S_vector motion_offset{0, 0, 0};
  int32_t ground_timer = 0;
  Y3D_animation* neck_anim = nullptr;
  Y3D_frame* look_target = nullptr;
  uint8_t look_reset = 0;
  int32_t wait_time = 0;
  uint8_t side_step = 0;
  int32_t spare_word = 0;
  uint8_t running = 0;
  uint8_t standing_point = 0;
  uint8_t fleeing = 0;
  int32_t flight_time = 0;
  uint8_t cower_kind = 0;
  uint8_t reserved = 0;
  C_car* awaited_car = nullptr;
  C_car* hitting_car = nullptr;
  uint8_t lying = 0;
  int32_t walk_style = 0;
  S_use_area use_area;
  uint16_t link_mask = 1;
  uint8_t voice = 0;
  int32_t remark_timer = 0;
  uint8_t may_remark = 0;
  uint8_t remarked = 0;
  uint8_t hailing_taxi = 0;
  uint8_t on_pavement = 0;
  // What the animation player places the model from.
  S_anim_record anim_record;

private:
  // Base visual, neck, "back1" code, volume and use area of a new model.
  void SetUpModel();
  // What both spawns share: listed, shown, placed, fields reset.
  void Activate();
  // Head and umbrella of a spawn near the camera.
  void MakeProps();
  void PlaceModel();
  void FileVolume();
  void UnfileVolume();
};

// ---- the global list and switches ----
extern std::vector<C_pedestrian*> g_pedestrians;
// One per position g_pedestrians has reached; player i serves entry i.
extern std::vector<C_anim_player*> g_pedestrian_anim_players;
extern float g_pedestrian_density;
extern float g_pedestrian_police_factor;
extern float g_traffic_density;
extern float g_traffic_police_factor;
extern uint8_t g_pedestrians_active;
// Pedestrians speak while g_npc_talk (actor.h, NPC_SHUTUP) allows; a remark
// waits for this shared pause.
extern int32_t g_pedestrian_talk_timer;  // ms
extern S_vector g_pedestrian_danger_point;
// The horn heard by pedestrians and traffic: a horn switched on raises it to
// 1000 ms; the population tick lowers it again.
extern float g_horn_level;
extern int32_t g_board_car_timer;  // ms
extern uint8_t g_first_spawn_pass;
extern uint8_t g_taxi_driver_enabled;
extern uint8_t g_in_taxi;
extern int32_t g_taxi_hail_timer;  // ms

// Lists the record unless listed; the pool's player of its place, or null
// when it was listed already.
C_anim_player* AddPedestrianToList(C_pedestrian* p);
void RemovePedestrianFromList(C_pedestrian* p);
// Shows or hides every walking pedestrian when the switch changes.
void SetPedestriansActive(bool on);
// Empties g_pedestrians and deletes the pooled players.
void ClearPedestrians();
// Despawns every walking pedestrian.
void FreePedestrians();
// The smallest squared distance from the point to a living walking
// pedestrian; 1e30 when there is none.
float NearestPedestrianDistanceSq(const S_vector& point);
// Walking pedestrians send for a stopped traffic car near their way.
void PedestriansBoardStoppedCars();
bool IsCarAwaitedByPedestrian(const C_car* car);
// Drops every pedestrian's pointer to the actor (a car that goes away).
void ForgetPedestrianActor(const C_actor* actor);
// Back to a fresh process: lists empty, switches and timers at their start.
void ResetPedestrianGlobals();

// ---- reactions, services and taxi rides (pedestrian_services.cpp) ----
void CancelTaxiRides();
void CheckTaxiCar(C_car* car);
// The taxi passengers waiting for the car let it go.
void ReleaseTaxiPassengers(C_car* car);
// The taxi passenger of the car says a line; counted in g_taxi_passenger_lines
// until the taxi rides are built.
void TaxiPassengerSay(Y3D_frame* car_object);
extern int32_t g_taxi_passenger_lines;
// Picks a pedestrian to hail the player's taxi.
void ChooseTaxiHail();
void PedestriansFleeFrom(const S_vector* point);
void PedestriansReactToExplosion(const S_vector* centre, float radius, float strength);
void PedestriansReactToNoise(const S_vector* point, float squared_radius, float strength);
// The pedestrians near the player turn to look at him (he shows a gun).
void PedestriansLookAtSuspect();
void SetTaxiDriverEnabled(bool on);
// A figure goes on walking as a pedestrian without owner.
void SpawnPedestrianAtFrame(Y3D_frame* frame, int32_t flag);
// The pedestrian walking with the figure runs away (a shot rider).
void PedestrianAtFrameFlee(Y3D_frame* frame);
// Idle pedestrians near the doors of a standing train get on it
// (C_railway::BoardPedestrian with the door's car and entry).
void PedestriansBoardTrain(C_railway* train, const std::vector<S_door_point>& doors);
