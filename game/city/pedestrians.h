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
  // One frame: walking, turning, keeping out of the way, waiting at kerbs,
  // falling, lying after a car, fleeing and cowering.
  void Update(int32_t dt_ms);
  // The next target: the explicit path's next point, the car to board at its
  // end, or a random way on through the walk graph. Always true.
  bool NextWaypoint();
  // A 1.5 m detour past the human in the way; true when it took one (or an
  // explicit path goes on without a car to board).
  bool StepAside(C_actor* blocker, Y3D_frame* frame);
  // Starts anim_request when it differs from anim_state.
  void SetAnim();
  // Places the model at pos facing dir, and its volume with it.
  void UpdateFrame();
  // The pedestrian about to walk into this one within the next second.
  C_pedestrian* FindOncomingPedestrian();
  // Another pedestrian within 0.5 m of the point half a metre ahead.
  C_pedestrian* FindPedestrianAhead();
  // A remark to the player standing in front.
  void Remark();

  // ---- reactions (pedestrian_reactions.cpp) ----
  // Hit types: 0 bullet, 1 blow, 2 explosion, 3 fire, 4 other hits, 5
  // contact with a car or an actor. part is the body part (5 when none).
  void React(int32_t type, const S_vector& direction, int32_t part, C_actor* attacker,
             float amount);
  // Runs from g_pedestrian_danger_point for 20 to 25 s (police and armed
  // figures never flee).
  void Flee();
  // Crouches (1), kneels (2) or lies down (3) while the flight lasts.
  void Cower(int32_t kind);
  // The umbrella falls as a physical object.
  void DropHandProp();
  // An armed figure becomes an enemy with a gun; the record comes back when
  // that enemy ends.
  void TurnIntoEnemy(int32_t type, const S_vector& direction, int32_t part, C_actor* attacker,
                     float amount);
  // ---- taxi passengers (taxi_passengers.cpp) ----
  // Per frame while waving: turns to the player's taxi, boards it when it
  // stops beside it (the record despawns then).
  void StartTaxiRide(int32_t dt_ms);
  // Stops the waving overlay and clears hailing_taxi.
  void StopWaving();
  // A motion file plays (the animation moves the figure).
  bool MotionPlays() const;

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
  // The cell of the tick's neighbour grid the record is filed in.
  int64_t grid_cell = 0;
  uint8_t in_grid = 0;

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
  // ---- steps of Update (pedestrian_behaviour.cpp) ----
  void UpdateFall(int32_t dt_ms);
  void UpdateLying(int32_t dt_ms);
  // The motion's step swept against the world; false when no motion plays.
  bool MotionSlide();
  // What follows an animation that ended; false when the update stops here.
  bool AnimationEnded();
  void Die();
  void TurnHead(int32_t dt_ms);
  // True when the pedestrian jumped away from a car.
  bool AvoidCars();
  void Dodge(const S_vector& car_pos, const S_vector& velocity);
  // True when the ground probe ended the update (a fall, a wait at the kerb).
  bool ProbeGround(int32_t dt_ms);
  void Walk(int32_t dt_ms);
  // Back to the node it came from.
  void TurnBack();
  // ---- reactions (pedestrian_reactions.cpp) ----
  void KnockDown(const S_vector& direction);
  void HitAnimation(int32_t type, const S_vector& direction, int32_t part);
};

// The entries of a person's sixteen settings that the AI settings 1 to 5 of an
// enemy made from a pedestrian are (a new person has 100, 1.0, 0.6, 1.0, 0.5).
inline constexpr int kPedAiSetting1 = 1;
inline constexpr int kPedAiSetting2 = 7;
inline constexpr int kPedAiSetting3 = 8;
inline constexpr int kPedAiSetting4 = 11;
inline constexpr int kPedAiSetting5 = 15;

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

// ---- the neighbour grid of the population tick (pedestrian_behaviour.cpp) ----
// Files every walking pedestrian by where it stands, so that the searches
// for a pedestrian ahead or coming the other way look only nearby.
void BuildPedestrianGrid();
void RemoveFromPedestrianGrid(C_pedestrian* p);
void ClearPedestrianGrid();

// ---- speech (pedestrian_reactions.cpp) ----
// Says a line of the voice table with the voice's column at the point; the
// shared pause (g_pedestrian_talk_timer) must be at most 100 ms and the
// camera within far of the point. c and d shape the sound's range.
void PedestrianSay(int32_t voice, int32_t line, const S_vector& at, float near_range,
                   float far_range, float c, float d);
// The player used the pedestrian whose model is the frame.
void PedestrianAnswerPlayer(Y3D_frame* frame);
// An enemy that stood in for a pedestrian ends: the record walks again where
// the enemy stood, unless the mission is closing.
void ReturnPedestrianOfEnemy(C_actor* enemy);

// ---- services to the rest of the game (pedestrian_services.cpp) ----
// Police-type pedestrians near the suspect who see him become armed police
// enemies (appended to list) and hunt him. With the cone flag only those
// facing him notice, up to r metres straight ahead.
void RecruitPolicePedestrians(C_actor* suspect, int32_t kind, std::vector<C_actor*>& list,
                              bool vehicle_known, float r, bool cone);
void PedestriansReactToFire(const S_vector* point, float squared_radius, float amount);
// The record whose model is the frame, walking or not; null when none.
C_pedestrian* FindPedestrianByFrame(const Y3D_frame* model);
// The pedestrian of that model flees from the current danger point.
void PedestrianAtFrameFlee(Y3D_frame* model);
// One idle pedestrian near each door gets on the train.
void PedestriansBoardTrain(C_railway* railway, const std::vector<S_door_point>& doors);
// The figure that got out of a traffic car walks to p1, then p2, then on as
// a pedestrian; false when it cannot be adopted.
bool SpawnPedestrianFromCar(Y3D_frame* figure, const S_vector& p1, const S_vector& p2);
// Pedestrians on their way to board the car give it up and walk back.
void ReleaseCarBoarders(C_car* car);
// A copy of the figure where it stands, under the same parent, for another
// actor to take over (the frame effect moves to it when keep_effect); null
// when it cannot be made. The caller holds the copy's reference.
Y3D_frame* CopyPedestrianFigure(C_pedestrian& p, bool keep_effect);

// ---- reactions, services and taxi rides ----
void CancelTaxiRides();
void CheckTaxiCar(C_car* car);
// The pedestrians waving at the car, when it is the player's taxi, stop.
void ReleaseTaxiPassengers(C_car* car);
// The taxi passenger of the car says a line; counted in g_taxi_passenger_lines.
void TaxiPassengerSay(Y3D_frame* car_object);
extern int32_t g_taxi_passenger_lines;
// Picks a pedestrian to hail the player's taxi.
void ChooseTaxiHail();
void PedestriansFleeFrom(const S_vector* point);
void PedestriansReactToExplosion(const S_vector* centre, float radius, float strength);
// The pedestrians near the player turn to look at him (he shows a gun).
void PedestriansLookAtSuspect();
void SetTaxiDriverEnabled(bool on);
// A figure goes on walking as a pedestrian without owner (look_ahead: from
// the walk-graph node 5 m ahead of it).
void SpawnPedestrianAtFrame(Y3D_frame* frame, int32_t look_ahead);
