// C_human: every person of the game (the player and the AI persons derive
// from it). The person owns its animation player, its two collision volumes,
// its sound emitters, its weapon models and its tracker and trail; GameInit
// makes them and GameDone undoes all of it. Every pointer to another actor or
// to a frame it does not own is let go by ForgetActor (the mission's forget
// hook) or held as a weak frame handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/anim_player.h"
#include "game/human/body_limbs.h"
#include "game/human/position_trail.h"
#include "game/human/waypoint_tracker.h"
#include "game/ui/inventory.h"
#include "game/world/use_area.h"
#include "platform/frame_prefetch.h"
#include "platform/y3d_frame_handle.h"

class C_car;
class C_railway;
class Y3D_animation;
class Y3D_sound;
struct S_coll_volume;
struct S_inventory_item;

// Movement states of a human (move_state).
enum : int32_t {
  kMoveStanding = 1,
  kMoveWalking = 2,
  kMoveFalling = 3,
  kMoveRootMotion = 4,
  kMoveTimed = 5,
  kMoveReaction = 6,
  kMoveWounded = 7,
  kMoveCorpse = 8,
  kMoveSeated = 9,
  kMoveUseAction = 10,
  kMoveJump = 11,
};

// Pose families of SetAnimState (pose_mode).
enum : int32_t {
  kPoseNormal = 0,
  kPoseCalm = 1,
  kPoseOnGuard = 2,
  kPosePanic = 3,
};

// Use codes of a corpse's two use areas.
inline constexpr uint32_t kUseCorpseA = 2012;
inline constexpr uint32_t kUseCorpseB = 2013;
// Kind bits of the two collision volumes: 1 the body (left out while getting
// out of a car), 2 the part a corpse keeps.
inline constexpr uint32_t kHumanVolumeBody = 0x101;
inline constexpr uint32_t kHumanVolumeBase = 0x102;
inline constexpr uint8_t kHumanVolumeShape = 0x42;

// One queued animation step of a reaction (played by movement state 6).
struct S_anim_step {
  int32_t kind = 0;  // 0 wait, 1 play, 2 start the dying crawl, 3 end
  int32_t anim_id = 0;
  int32_t time_ms = 0;  // negative: start offset
  uint8_t variant = 0;
  uint32_t flags = 0;  // bit 0 continue motion, bit 1 wait for the end
};

// A person's own replacement of an animation file (ChangeAnim).
struct S_anim_override {
  std::string file;
  uint32_t id = 0;
};

// One entry of a weapon action list.
struct S_weapon_action {
  int32_t kind = 0;  // 0 wait, 1 reload, 2 eject a shell, 3 end, 4 restart the timer
  int32_t ms = 0;
};

// Ids of the force-feedback effects all persons share (-1 none).
struct S_human_shared_effects {
  int32_t fire = -1;
  int32_t jump = -1;
  int32_t hit = -1;
  int32_t landing = -1;
};
extern S_human_shared_effects g_human_effects;

// The three fixed action lists beside each hand item's own (one address each).
inline constexpr S_weapon_action kWeaponIdleActions[] = {{3, 0}};
inline constexpr S_weapon_action kWeaponRaiseActions[] = {{0, 250}, {3, 0}};
inline constexpr S_weapon_action kWeaponPutAwayActions[] = {{0, 500}, {3, 0}};

// The fields of a person, grouped by area; each area's operations live in
// their own file (human_<area>.cpp).

// Animation states and notifications (human_anim.cpp).
struct S_human_anim_state {
  int32_t anim_state = 0;  // playing id with its variant bit; 0 restarts the next request
  int32_t req_anim_state = 0;
  int32_t pose_mode = kPoseNormal;
  std::vector<S_anim_override> anim_overrides;
  float motion_scale[2] = {1.0f, 1.0f};
  // Set by SetAnimState, consumed by UpdateLate.
  int32_t anim_restart = 0;
  C_anim_player anim_player;
  uint8_t left_side = 0;  // '?' in a file name becomes 'L' when set, 'R' when clear
  int32_t idle_timer_ms = -1;
  int32_t anim_remaining_ms = -1;
  uint8_t idle_enabled = 0;
  uint8_t no_hit_anim = 0;
  int32_t root_moved = 0;
  S_vector root_start{0.0f, 0.0f, 0.0f};
  // The file of the state now playing, after overrides and the side letter.
  std::string anim_file;
  uint32_t last_step_ms = 0;
  int16_t footprints_total = 0;
  int16_t footprints_left = 0;
  uint8_t footprint_material = 0;
};

// Movement commands and the movement step (human_moves.cpp).
struct S_human_move_state {
  int32_t move_state = kMoveStanding;
  uint8_t crouched = 0;
  uint8_t airborne = 0;
  uint8_t deadly_ground = 0;
  // Element or volume of the last body test; read it through
  // C_human::ContactElement, which forgets it once the tree is reloaded.
  const void* contact_element = nullptr;
  uint32_t contact_tree = 0;  // the world's tree serial when it was taken
  float fall_speed = 0.0f;
  uint8_t jump_fall = 0;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float turn_rate = 0.0f;
  S_vector last_velocity{0.0f, 0.0f, 0.0f};
  float speed_blend = 0.0f;
  S_vector ground_normal{0.0f, 1.0f, 0.0f};
  int32_t timed_move_ms = 0;
  int32_t ground_material = 0;
  int16_t sample_ms = 0;
  S_vector sample_pos{0.0f, 0.0f, 0.0f};
  float move_ratio = 1.0f;
  int32_t frozen_ms = -1;
  S_anim_step reaction[5];
  int32_t reaction_index = 0;
  int32_t use_total = 0;
  C_actor* use_object = nullptr;  // car worked on by the use action
  int32_t voice_sound = 0;
};

// Getting into, riding and leaving cars (human_cars.cpp).
struct S_human_car_state {
  C_actor* vehicle = nullptr;  // car, rail vehicle or truck; null on foot
  C_actor* pending_vehicle = nullptr;
  C_actor* last_vehicle = nullptr;
  C_actor* counted_car = nullptr;
  C_actor* used_car = nullptr;
  C_actor* no_fuel_car = nullptr;
  int32_t seat = -1;
  int32_t transfer = 0;
  int32_t pending_seat_action = 0;
  int32_t pending_seat_ms = -1;
  int32_t rail_place = 0;
  int32_t seat_state = 0;
  int32_t seat_timer_ms = 0;
  int32_t seat_pose_channel = 0;
  float seat_pose_length = 0.0f;
  float seat_aim_blend = 0.5f;
  uint8_t speed_limited = 0;
};

// Weapons in hand, firing and throwing (human_weapons.cpp).
struct S_human_weapon_state {
  uint8_t weapon_ready = 0;
  int32_t weapon_kind = 0;
  uint8_t fire_held = 0;
  uint8_t fire_behind = 0;
  const S_weapon_action* weapon_actions = nullptr;
  // The hand item's own list (from its table row), ended by kind 3.
  std::vector<S_weapon_action> item_actions;
  int32_t weapon_action_index = 0;
  int32_t weapon_action_ms = 0;
  uint8_t reload_running = 0;
  uint8_t reloading = 0;
  uint8_t auto_reload = 0;
  S_vector aim_point{0.0f, 0.0f, 0.0f};
  Y3D_frame* bolt_frame = nullptr;  // parts of weapon_model
  Y3D_frame* muzzle_frame = nullptr;
  int32_t muzzle_flash = 0;
  int32_t throw_start_ms = 0;
  uint8_t throw_charging = 0;
  int32_t melee_press_ms = 0;
  uint8_t bat_windup = 0;
  int32_t melee_combo = 0;
  uint8_t guard_overlay = 0;
  uint8_t sniper_view = 0;
  // The weapon goes away once the overlay that holsters it has faded out.
  uint8_t putting_away = 0;
  int32_t melee_overlay_ms = -1;
  float weapon_blend = 0.5f;
  // Model frames named "weapon" (one reference each), and the hand joints.
  Y3D_frame* weapon_model = nullptr;
  Y3D_frame* weapon_model2 = nullptr;
  Y3D_frame* gun_joint_r = nullptr;
  Y3D_frame* gun_joint_l = nullptr;
  Y3D_frame* hand_dummy_l = nullptr;  // one reference each
  Y3D_frame* hand_dummy_r = nullptr;
  uint8_t weapon_detached = 0;
  uint8_t reload_wanted = 0;
  uint8_t weapon_place_request = 0;
  int32_t hit_point_count = 0;
  Y3D_frame* hit_points[4] = {};
  S_vector hit_point_prev[4] = {};
  uint8_t melee_active = 0;
  int32_t last_shot_ms = 0;
  Y3D_frame* part_frame = nullptr;
  int32_t part_anim = 0;
  float part_progress = 0.0f;
  float part_rate = 0.0f;
  int32_t pump_ms = -1;
  Y3D_frame* clip_in_hand = nullptr;  // one reference
  Y3D_frame_handle fire_target;       // its world position is aimed at; none when unset
  float shots_fired = 1.0f;
  float hits_scored = 1.0f;
  float shots_window = 1.0f;
  float hits_window = 1.0f;
  float hit_ratio = 1.0f;
  int32_t ratio_timer_ms = 5000;
};

// Head and torso turning (human_look.cpp).
struct S_human_look_state {
  // Bound to the joints "back1", "back2" and "neck"; one reference each.
  Y3D_animation* joint_anims[3] = {};
  uint8_t look_moving = 0;
  S_vector look_back1{0.0f, 0.0f, 1.0f};
  S_vector look_back2{0.0f, 0.0f, 1.0f};
  S_vector look_neck{0.0f, 0.0f, 1.0f};
  // A frame of the scene the person keeps looking at; gone when it goes.
  Y3D_frame_handle look_target_frame;
  S_vector look_point{0.0f, 0.0f, 0.0f};
  uint32_t look_flags = 0;
};

// The body that shots and blows meet (human_hits.cpp): the limb set of the
// limb hit test, the person's collision volumes (which the person's own shots
// pass through), the corpse and its use areas.
struct S_human_body_state {
  S_body_limbs limbs;
  std::vector<S_coll_volume*> volumes;  // owned
  std::vector<Y3D_frame*> volume_frames;
  uint8_t volumes_filed = 0;
  uint8_t volumes_partial = 0;
  // Volumes of others the body tests skip (an AI person's bump list).
  std::vector<S_coll_volume*> extra_ignores;
  std::vector<S_coll_volume*> ignore_list;
  Y3D_frame* base_joint = nullptr;
  Y3D_frame* target_e = nullptr;
  Y3D_frame* target_n = nullptr;
  int32_t corpse_timer = 500;
  uint8_t corpse_blood = 0;
  uint8_t corpse_settling = 0;
  S_vector settle_vectors[2] = {};
  int32_t settle_words[2] = {};
  int32_t death_variant = -1;
  int32_t reaction_repeats = 0;
  uint32_t last_hit_tick = 0;
  int32_t last_hit_frame = 0;
  C_actor* last_attacker = nullptr;
  int32_t bleed_drops = 0;
  int32_t bleed_ms = 0;
  // The flinch overlay the player's last hit asked for (0 none).
  int32_t last_flinch = 0;
  // Set once a hit stamped last_hit_tick and last_hit_frame.
  uint8_t hit_stamped = 0;
  // Offered to the player while the person lies dead (2012 and 2013); the
  // person owns them.
  S_use_area corpse_areas[2];
  uint8_t spawned_extra = 0;
  uint8_t disposable = 0;
};

// Carrying boxes and bodies (human_carry.cpp).
struct S_human_carry_state {
  void* carried_box = nullptr;
  int32_t carried_box_id = 0;
  void* carried_body = nullptr;
  C_actor* carried_corpse = nullptr;  // a human whose animation the carrier advances
  int32_t carry_release_ms = -1;
};

// Speech lines, reuse and put-down (human_speech.cpp).
struct S_human_speech_state {
  int32_t voice = 12;
  uint8_t shut_up = 0;
  uint16_t speech_groups = 1;
  int32_t speech_priority = -1;
};

// The person's five sound emitters (one reference each).
struct S_human_sound_state {
  Y3D_frame* step_sound = nullptr;
  Y3D_frame* fire_sound = nullptr;
  Y3D_frame* reload_sound = nullptr;
  Y3D_frame* pump_sound = nullptr;
  Y3D_frame* speech_sound = nullptr;
};

// Model change (human_model.cpp).
struct S_human_model_state {
  // File name of the model before the first change; empty while never changed.
  std::string first_model;
  // GameInit took a reference to the model frame that GameDone gives back.
  uint8_t holds_frame = 0;
};

// Recording and replay blending (recorder-driven replay, human_record.cpp).
struct S_human_record_state {
  float replay_blend = 1.0f;
  int32_t replay_counter = 0;  // the replay offset a new entry hands the next step
  int32_t record_word = 0;
  uint8_t replay_toggle = 1;
  uint8_t replay_active = 0;
  uint8_t blend_running = 0;
  // The note the next sample carries (RecordNote): a target's frame name (at
  // most 35 characters, empty for none) and the model's placement.
  uint8_t note_set = 0;
  uint32_t note_value = 0;
  std::string note_name;
  S_vector note_pos{0.0f, 0.0f, 0.0f};
  S_quat note_rot{1.0f, 0.0f, 0.0f, 0.0f};
  // The root motion of a recorder animation while it replays.
  int32_t motion_anim = -1;
  int32_t motion_ms = 0;
};

// Off while an animation is skipped ahead: its notes make no sound.
extern bool g_anim_note_sounds;

// A person's pose sample written straight into a recording file's track
// (the data tool's cut-scenes): a standing figure at pos turned by rot, with
// the person's entry sizes. The figure plays its table animation 0.
struct S_rep_track;
void AppendRepFigureSample(S_rep_track& track, int32_t time, const S_vector& pos, const S_quat& rot);

class C_human : public C_actor {
public:
  // Type 3; the subtype word 2.
  C_human();
  ~C_human() override;

  // ---- the person as a whole (human.cpp) ----
  bool SetFrame(Y3D_frame* frame) override;
  void CopyFrom(C_actor* other) override;
  void GameInit() override;
  void GameDone() override;
  // Steps of GameInit that Reactivate runs again: the state words, the
  // shadow, the weapon actions and inventory, and the ground placement.
  void ResetStateWords();
  void AttachShadow();
  void ResetWeaponsAndInventory();
  void PlaceOnGround();
  void OnModeChange() override;
  void GetVelocity(S_vector* out) override;
  void Signal(int32_t code) override;
  // ---- the per-frame update (human_update.cpp) ----
  // The weapon's action list, timers and the melee test.
  void Update(int32_t dt_ms) override;
  // Everything else, in a fixed order: speed ramp, turning, the movement
  // step, animation requests and ends, looking, placement and volumes.
  void UpdateLate(int32_t dt_ms) override;
  // Lets go of every reference to the actor (its frame too); the mission's
  // ForgetActor calls it on every human.
  void ForgetActor(const C_actor* actor);
  C_car* GetCar() const;
  void CreateVolumes();
  void DestroyVolumes();
  // Files or unfiles the volumes (which: 0 every volume while alive, else the
  // corpse's; 1 the corpse's; 2 the body).
  void FileVolumes(int32_t which);
  void UnfileVolumes(bool keep_corpse);
  void UpdateVolumes();
  // The mission change's names of FileVolumes(0) and UnfileVolumes (the
  // flag of the first is not used).
  void InsertCollisionVolumes(bool) { FileVolumes(0); }
  void RemoveCollisionVolumes(bool skip_flagged) { UnfileVolumes(skip_flagged); }
  void AdvanceCarried(int32_t dt_ms);
  // Height of the ground under the point relative to it (0 when none within
  // 5 m below 1 m above it): static geometry only, or with moving objects.
  float GroundOffset(const S_vector& point) const;
  float GroundOffsetAll(const S_vector& point) const;
  bool IsReady() const;
  void Reset();
  void SetLookTarget(Y3D_frame* frame) { look.look_target_frame = frame; }
  void SetHudIndicator(int32_t a, int32_t b) {
    hud_indicator = a;
    hud_indicator_value = b;
  }
  void SetFireTarget(Y3D_frame* frame) { weapon.fire_target = frame; }
  void SetShutUp(bool on) { speech.shut_up = on ? 1 : 0; }
  // ---- animation (human_anim.cpp) ----
  // Applies req_anim_state (variants, pose families, overrides, root motion).
  int32_t SetAnimState(float start_fraction, uint8_t use_variants, uint8_t play_once);
  void ChangeAnim(const char* file, const char* replacement);
  void SkipToNote(uint32_t value);
  void CarriedCorpseAnim();
  // Plays a named full-body animation (once, or looping; with_motion moves
  // the root by its motion track) and stops the person's own movement; the
  // animation's length in ms, 0 when it did not start.
  int32_t PlayAnim(const char* name, uint8_t once, uint8_t with_motion);
  void SetIdleEnabled(bool on) { anim.idle_enabled = on ? 1 : 0; }
  void SetIdleAnims(bool on) { SetIdleEnabled(on); }
  void SetNoHitAnim(bool on) { anim.no_hit_anim = on ? 1 : 0; }
  // Handles an animation note of the person's "notify" part.
  void OnAnimNote(uint32_t value);
  // The get-in (getting_out false) or get-out animation of a seat.
  static int32_t GetCarAnimId(bool right_side, bool front_seat, bool big_car, bool ignored,
                              bool getting_out, bool racing_car);
  // ---- movement step (human_moves.cpp) ----
  // The per-frame dispatcher on move_state.
  void UpdateMovement(int32_t dt_ms);
  // One movement and collision step: ground probe, gravity, body slide,
  // landing and the start of a fall.
  void MoveStep(int32_t dt_ms);
  // The three-sphere body from pos along motion; the element or volume hit
  // (null when free), where sphere 1 ended, lowered to the feet, and where
  // the body touched what it hit.
  void* TestBody(const S_vector& from, const S_vector& motion, S_vector* out_pos,
                 S_vector* out_hit = nullptr);
  void* TestBodyOnVehicle(const S_vector& from, const S_vector& motion, S_vector* out_pos,
                          S_vector* out_hit = nullptr);
  // Hands the own volumes and extra_ignores to the collision world.
  void ApplyCollisionIgnores();
  // Ground of material 31: the person dies, once; hud: the player's HUD
  // health shows it.
  void OnDeadlyGround(bool hud);
  // The last body test's hit; null once the collision tree was reloaded.
  const void* ContactElement() const;
  // The death animation for a hit from hit_dir: part 6 (the head) picks the
  // head group, anything else the body group.
  static int32_t PickDeathAnim(int32_t part, bool crouched, const S_vector& facing,
                               const S_vector& hit_dir);
  // ---- movement commands (human_commands.cpp); speeds times live[7] ----
  void Stop();
  void StopAnim();
  void MoveForward(bool run);
  void MoveBack();
  void StrafeLeft(bool run);
  void StrafeRight(bool run);
  void MoveForwardLeft(bool run);
  void MoveForwardRight(bool run);
  void MoveBackLeft();
  void MoveBackRight();
  // Whether the person sits in a car seat (commands are refused then).
  bool IsSeated() const;
  // ---- turning and walking toward a point (human_steering.cpp) ----
  // False once the person faces the target.
  bool TurnTo(const S_vector& target, int32_t dt_ms, bool moving, bool keep_facing);
  // False once the person arrived; stop and exact may set target.y.
  bool WalkTo(S_vector& target, int32_t dt_ms, bool run, int32_t stuck_counter, bool stop,
              bool exact);
  // ---- jumping, climbing and crouching (human_jump.cpp) ----
  void Jump();
  bool TryClimb();
  void SetCrouch(bool on);
  // Runs (true) or freezes the model's animation time, then ticks it once.
  void SetModelActive(bool on);
  // ---- seating at once (human_seating.cpp) ----
  // Seats the person at once; refused for a seat outside the car's doors (a
  // negative one too), a seat the car refuses, or while carrying.
  void SitInCar(C_car* car, int32_t seat);
  // Out of the car seat at once, standing at the frame; nothing unless seated.
  void LeaveCarAt(Y3D_frame* frame);
  // Out of a car: the inventory leaves its in-car form (what does not fit is
  // dropped) and the hand weapon is rebuilt and shown.
  void LeaveCarInventory();
  // The bridge that keeps a car standing on it from being left, or null.
  C_actor* FindNearBridge() const;
  // The seated pose: 246 the driver, 247 the driver of a car without door
  // parts, 248 a passenger.
  static int32_t SeatPose(const C_car& car, int32_t seat);
  // The seated pose 250 ms after taking a seat: driving or riding, or aiming
  // from the seat (seat_state 2).
  void UpdateSeatPose(int32_t dt_ms);
  // A weapon raised in the seat goes down (the player's look-around too).
  void LowerWeaponInCar();
  // ---- seated in a car, movement state 9 (human_seated.cpp) ----
  // The driver shuts the doors of a creeping car; the weapon goes up or down
  // with the aiming flag; the steering or aiming pose follows the wheel or
  // the aim point.
  void UpdateSeated(int32_t dt_ms);
  // ---- getting into and out of cars (human_cars.cpp) ----
  // Uses the target by its type: a car (mode 1 enters through seat door, any
  // other mode leaves; slide_over slides to the neighbour after entering), a
  // door; other types do nothing.
  void UseActor(C_actor* target, int32_t mode, int32_t door, bool slide_over);
  // Slides to the neighbouring seat (index with its lowest bit flipped);
  // false when there is none or it is taken.
  bool ChangeSeat();
  // The completion of an entry (true) or of an exit or throw-out (false),
  // when the transition's animation has ended.
  void FinishCarTransition(bool entering);
  // Getting on (boarding) or off a rail vehicle at its nearest entry, and the
  // end of that transition: the person rides in the wagon's space, or back
  // in the world.
  void UseRailVehicle(C_railway* train, bool boarding);
  void FinishRailTransition(bool boarding);
  // The seat-down after a slide.
  void FinishSlide();
  // The completion that the transfer under way calls for; transfer 0 after.
  void FinishTransfer();
  // The get-in or get-out animation of the seat's door: by its side, front
  // or rear, and the seat mark's size ("SM" small, "LG" large); 0 without a door.
  static int32_t DoorAnimId(const C_car& car, int32_t seat, bool getting_out);
  // Seats 0 and 1 are the front seats.
  static bool IsFrontSeat(int32_t seat) { return seat < 2; }
  // A delayed seat action that came due: 101 slides over, 102 leaves.
  void RunPendingSeatAction();
  // ---- carrying boxes and bodies (human_carry.cpp) ----
  // Takes the box up, or with null lets the carried one go (the last step of
  // PutDownBox); false while a body is carried, on a take/put mismatch, or
  // without the right hand's joint.
  bool TakeBox(Y3D_frame* box);
  // The carried box into the load of a car within 10 m whose box (grown by
  // 0.4) holds it; false when there is none.
  bool PutBoxInCar();
  // Takes the body up, or with null lays the carried one down (a corpse gets
  // its use area back there); refused as TakeBox is.
  bool CarryBody(Y3D_frame* body);
  // ---- door space, wrecks, bail-out and car-jacking (human_car_exits.cpp) ----
  // The door side of the seat is free to stand at (and, with check_sight,
  // visible from the person); false while seated.
  bool CheckDoorReach(C_car* car, int32_t seat, bool check_sight);
  // The seated person can step out on the side of the seat (-1 its own).
  bool CheckExitSpace(int32_t seat);
  // Room beside the seat's door to pull its occupant out.
  bool CheckPullOutSpace(C_car* car, int32_t seat);
  // Out of a car lying on its roof (crawling) or side (bail-out); false for
  // an upright car.
  bool ClimbOutOfWreck();
  // Out at once beside the front end, else the rear end, else above the seat.
  void BailOutBesideCar();
  // Car-jacking from the seat's door; false when refused.
  bool PullOutOccupant(C_car* car, int32_t seat);
  // The occupant's side of a car-jacking.
  void BeThrownOut();
  // The empty driver's seat of a traffic car: its driver (the model the
  // traffic hands over) becomes a person of the mission, seated, thrown out,
  // armed by chance and shouting; dead at once when the car's driver was.
  void PullOutTrafficDriver(C_car& car, int32_t seat, Y3D_frame* driver_model);
  // ---- the truck ride (human_cars.cpp) ----
  // Boards the truck's loading area (board) or gets off beside it; refused
  // without riders allowed or while carrying.
  void RideTruck(C_actor* truck, bool board);
  // The list of volumes a truck carries in its space; null for other actors.
  static std::vector<S_coll_volume*>* TruckRiderVolumes(C_actor* truck);
  // Whether the car is a racing car, and whether car doors animate.
  static bool IsRacingCar(const C_actor* car);
  static bool CarDoorsAnimated();
  // ---- weapons (human_weapons.cpp) ----
  // The friendly-fire rule by the two persons' groups (lowest class bit);
  // true when either has no class.
  static bool CanHurt(const C_human* shooter, const C_human* target);
  // The actor leading the person's AI memory; none for a person without one.
  virtual const C_actor* TopMemoryActor() const { return nullptr; }
  // Rebuilds the hand weapon (model, parts, sounds, holders, hit points)
  // after any change of the hand slot.
  void UpdateWeaponModel();
  // Puts the hand weapon's model in place again when the placement request
  // is set and the person is idle (standing, walking or seated, no weapon
  // action running); a busy person keeps the request for its own update.
  bool PlaceWeaponModel();
  // An AI person learns that its hand weapon changed.
  virtual void OnHandWeaponChanged() {}
  // Raises or lowers the weapon; never while carrying.
  void SetAiming(bool on);
  // Mode 0 holsters, mode 1 throws the weapon away, each with an animation;
  // hide switches the weapon model off meanwhile.
  void PutAwayWeapon(int32_t mode = 0, bool hide = false);
  // The hand item back into the inventory; what does not fit is dropped.
  void Holster();
  // The hand item out of the inventory and into the world.
  void DropHandItem();
  // Each slot with a model becomes a pick-up in the world; true when one did.
  bool DropItems(std::vector<S_inventory_item>& items);
  // Rounds of the hand, belt and spare slots held to their rows' capacities.
  void ClampDropAmmo();
  // Starts a reload (firearms with spare rounds, the list at its end).
  void RestartWeaponSequence();
  void ReattachWeapon();
  // Whatever hangs in the hands falls as physical objects.
  void DropHeldProps();
  // Moving parts of firearms (codes 73..77 of the reload notes, 80 and 81
  // of firing) and their per-frame pose.
  void StartWeaponPart(int32_t code);
  void UpdateWeaponPart(uint32_t dt_ms);
  void ResetWeaponParts();
  static void HideWeaponClip(uint16_t item, Y3D_frame* model);
  static void SetWeaponBoltBack(Y3D_frame* model, uint16_t item);
  // Steps 6 to 8 of Update: the action list, the end of a reload and
  // continuous fire.
  void RunWeaponActions(int32_t dt_ms);
  // ---- the attack control (human_attack.cpp) ----
  // Pressed and released every frame by the player's control and by the AI;
  // the aim point (or the throw vector) may be null.
  bool Attack(bool pressed, const S_vector* aim);
  // Throws the hand grenade (item 5 or 15) at once along the vector.
  bool ThrowAt(const S_vector& throw_vector);
  // Fires the hand firearm once when its action list is at its end.
  void Fire();
  // The hand item's own action list from its start.
  void RestartItemActions();
  // A person face to face within 1 m that a finisher may take; none.
  C_human* FindMeleeVictim();
  bool FinisherA(C_human* target);
  bool FinisherB(C_human* target);
  // What the player adds to the attack: the aiming skill of the spread
  // (1 keeps the weapon's accuracy), the aim timer a raise starts, and the
  // hook after each shot.
  virtual float AimSkill() const { return 1.0f; }
  virtual void OnWeaponRaised() {}
  virtual void OnShotFired() {}
  // ---- looking (human_look.cpp) ----
  // Refused (false) in or entering a car, beyond the angle limit, or
  // without the "neck" or base joints.
  bool LookAt(const S_vector& point);
  bool AimAt(const S_vector& point);
  void ResetLook();
  void UpdateLook(int32_t dt_ms);
  void SetLookFrame(Y3D_frame* frame) { SetLookTarget(frame); }
  // ---- hits, damage and death (human_hits.cpp) ----
  // Damage by kind and body part, death and the reaction; false when refused.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float damage, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  // The form of Hit for a person seated in a car: bullets and pushes hurt,
  // death plays the seat's death pose.
  bool HitInCar(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                float damage, C_actor* attacker, int32_t part, Y3D_frame* hit_frame);
  void OnDeath() override;
  // Struck by a car (on foot), a train, an airplane or an elevated train.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& v, const S_vector& extra,
                 float mass, int32_t word) override;
  // The person as a sphere moving along its facing; true when the mover's
  // sphere meets it ahead (time >= 0).
  bool TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my, float mz,
                    float r, float* out_t, C_actor** out_hit) override;
  uint8_t ObstacleReach(S_vector& lo, S_vector& hi) override;
  void PrefetchTick() const override;
  void PrefetchTickList() const override;
  // The fields of the person that a tick on foot reads and writes.
  void PrefetchTickFields() const;
  // The lines PrefetchTick asks for, taken while they are in the cache at
  // the start of a late step.
  void GatherPrefetchList();
  // Whether the shooter's hand item is a close-range weapon (item flag bit 1).
  static bool CloseRangeWeapon(C_human* shooter);
  // ---- blows meeting what they strike (human_melee.cpp) ----
  // The swing of each hit point since the last frame against persons,
  // objects, glass, lamps and walls; the first hit ends the swing.
  void MeleeHitTest(int32_t dt_ms);
  // ---- model change and instant death (human_model.cpp) ----
  // A model that does not load changes nothing.
  void ChangeModel(const char* model_file, bool keep_registration = false);
  // The kind's own re-binding after a model change (the player finds its
  // body visual again).
  virtual void OnModelChanged() {}
  void SetDead();
  // A seated person dies burned with its car: the burned model, the seat's
  // death pose held at its end, a corpse.
  void BurnInCar(C_car* car);
  // The four force-feedback effects every person shares, for a mission.
  static void CreateSharedEffects();
  static void DeleteSharedEffects();
  // The mission's player on a device with force feedback: the fire effect's
  // length for the hand item, its start after a shot, and the hit effect
  // (gain by damage and the on-foot gain option, along the hit's direction).
  void SetFireFeedbackLength(uint16_t item);
  void PlayFireFeedback();
  void PlayHitFeedback(float damage, const S_vector& direction);
  // The jump effect along the force direction (radians); the landing effect
  // as strong as the fall was fast.
  void PlayJumpFeedback(float direction);
  void PlayLandingFeedback(float fall_speed);
  // ---- posture commands and small queries (human_poses.cpp) ----
  // The commands do nothing while a box or a body is carried.
  void PanicStartle(int32_t dir);
  void StartPanicPose(int32_t kind);
  void StopPanicPose();
  void EndPanicRun();
  bool CornerStand(int32_t side);
  bool CornerPeek(int32_t side);
  // Firing round a corner (side 0, 1, or 2 crouched); the hold form does not
  // recover when the animation ends.
  bool CornerFire(int32_t side);
  bool CornerFireHold(int32_t side);
  void SetOnFoot();
  void StartTurn();
  // Picks the dodge away from a contact at point moving along dir; the
  // contact handling starts it.
  void Dodge(const float* point, const S_vector* dir);
  // A special volume under the feet: bloody footprints restart once used up.
  void OnSpecialVolume(S_coll_volume* volume) override;
  bool GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame* unused) override;
  // Nothing within 1 m ahead at chest height.
  bool IsFreeAhead() const;
  // ---- speech, reuse and put-down (human_speech.cpp) ----
  void Deactivate();
  void Reactivate();
  // The carried box falls as a dropped item; the carried body is laid down
  // (the person stands still meanwhile). Nothing without one.
  void PutDownBox();
  void PutDownBody();
  // A script's reset: standing, weapon down, looking ahead, fully shown.
  void ResetPose();
  void SetSilent(bool on) { SetShutUp(on); }
  // Says a phrase line of the person's voice, weighed against the line now
  // playing; a line above priority 500 silences the person until reset.
  void Say(int32_t line);

  // ---- recording and replay (human_record.cpp) ----
  // Samples of 40, 44 and 56 bytes (kinds 1..3): pose, animation word, seek
  // data and gaze point.
  bool RecRegister() override;
  int32_t RecordSample(int32_t time_ms) override;
  void ReplayAnim(int32_t time_ms) override;
  void ReplayStep(int32_t dt_ms) override;
  bool ReplaySeek(int32_t time_ms) override;
  void GetRecordedPos(int32_t time_ms, S_vector* out) override;
  void GetRecordedRot(int32_t time_ms, S_quat* out) override;
  // A debugging aid: the track as text in "debug\<frame>.dump"; nothing in
  // release builds.
  void DumpTrack() override;
  // While recording: the next sample carries the note (target may be null).
  void RecordNote(C_actor* target, uint32_t value);
  // ---- scene parameters and save games (human_save.cpp) ----
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  // The bytes SaveToChunk writes, for writers without a chunk file.
  void WriteSceneParams(ByteWriter& out) const;
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  bool LoadFromBuffer(ByteReader& in) override;

  // ---- corpse settling (human_settle.cpp) ----
  // Fits the final pose of the death animation to the ground at once in
  // orientation; StepCorpseSettle then moves the body there.
  void StartCorpseSettle();
  // Moves the model frame toward the fitted place (settle_vectors: start and
  // offset; settle_words: progress and total ms, total -1 none).
  void StepCorpseSettle(int32_t ms);
  // Fitting a frame with model-space key points: onto the ground below them,
  // out of the deepest wall (true when moved), and for the neck, pelvis and
  // feet midpoint back onto a ledge or down a drop (true when moved).
  static void AlignBodyToGround(Y3D_frame* frame, const S_vector* points, int32_t count);
  static bool PushBodyOutOfWalls(Y3D_frame* frame, const S_vector* points, int32_t count);
  static bool LowerBodyToGround(Y3D_frame* frame, const S_vector& neck, const S_vector& base,
                                const S_vector& feet);

  // Told to the attacker when its hit arrived (the AI weighs its target).
  virtual void OnHitTarget(int32_t, float, C_human*) {}
  // The kill paid onto the player's score; the wingman health on the HUD.
  void PayForKill(C_actor* attacker);
  void ShowHealthIndicator();
  // A rider without a seat thrown off its truck by an impact (direction and
  // damage): off in the world where it is, then the fall.
  void FallFromTruck(const S_vector& impact_dir, float damage);
  // A slow car's contact moves the person out of its body and makes it dodge.
  void PushOutOfCar(C_actor* car_actor, const S_vector& point, const S_vector& v);
  void PlayContactSound();

private:
  void EnterCar(C_car* car, int32_t seat, bool slide_over);
  void LeaveCar();
  // The seated position and facing (car coordinates) into the world; the
  // frame goes back to the primary sector.
  void PlaceOutOfCar(C_car& car);
  // At the seat's point facing ahead, the frame linked to the car's; no
  // motion carries the root from here.
  void PlaceInSeat(C_car& car);
  // The frame into the primary sector at pos facing dir; with file_sector
  // the scene files it by the body's base joint.
  void PlaceInWorld(bool file_sector);
  // What every seat change starts with: taxi passengers let go, the overlay,
  // aim, look and fire ended, the body's volumes out of the grid.
  void EndFootActivityForSeat(C_car* car);
  // The player's HUD bits and camera byte for the seat taken.
  void SetDriverHud(C_car& car, bool player);
  // Leaves the seat at the world point with the facing, without animation:
  // the wreck exit and the bail-out share it.
  void LeaveSeatAt(C_car& car, const S_vector& point, const S_vector& facing);
  // Queues {play id, end} as the reaction and starts it.
  void QueueReaction(int32_t anim_id, int32_t time_ms);
  bool FinishHit();
  // The fall away from the direction (with the get-up or the dead pose), the
  // facing turned with it, and the cry.
  void KnockDown(const S_vector& from_dir, bool died);

public:
  // ---- what the mission's look-ahead asks the memory for ----
  // The model's frames and child lists, the volumes, the animation's stages
  // and the lists the body tests read, as a recent late step found them:
  // first in the person, among the lines asked for three actors ahead. An
  // empty list means walking the frame tree.
  S_frame_prefetch prefetch_list;
  // ---- fields of the person as a whole ----
  uint32_t human_flags = 0;  // bit 0 walk phase, bit 1 raises event 60004 when hit by the player
  C_inventory inventory;
  int32_t human_class = 0;
  // 1 for an armed figure the city made: a road block's policeman, a gang
  // car's driver, a passer-by who drew his gun.
  uint8_t city_armed = 0;
  float params[16] = {};
  float live[16] = {};
  int32_t hud_indicator = -1;
  int32_t hud_indicator_value = -1;
  int32_t wingman_slot = -1;      // HUD wingman slot 0..3, -1 none
  int32_t wingman_state = 0;      // its indicator state
  uint16_t scream_zone_mask = 1;  // its screams are heard where the camera's mask shares a bit
  int32_t frame_effect = 0;       // 0: no shadow attached
  void* pedestrian_link = nullptr;
  uint8_t use_area_enabled = 1;
  S_position_trail trail;
  S_waypoint_tracker tracker;
  // ---- fields by area ----
  S_human_anim_state anim;
  S_human_move_state move;
  S_human_car_state car;
  S_human_weapon_state weapon;
  S_human_look_state look;
  S_human_carry_state carry;
  S_human_speech_state speech;
  S_human_body_state body;
  S_human_sound_state sounds;
  S_human_model_state model;
  S_human_record_state record;
};

// The speech line of an animation's cue note (95..98) at a police suspect
// level; 0 says nothing.
int32_t HumanSpeechCueLine(uint32_t note, int32_t level);

// The debug dump of a person's track: the file "debug\<frame>.dump" (the
// frame name kept to letters, digits, '_', '-' and single inner dots, at most
// 32 characters), and its text.
std::string HumanDumpFileName(const char* frame_name);
std::string HumanDumpText(const S_rec_track& track);

// Whether the player or an enemy person uses, rides or is about to board the
// object (the mission's actors searched from the last); false for null.
bool IsVehicleUsedByHuman(const C_actor* object);

// The actor as a human, or null. Every person counts: the player (2), the
// enemy (27) and a bare C_human (3); the factory never makes the last, but
// only C_human's constructor gives that type word.
inline bool IsHumanType(int32_t type) {
  return type == kActorPlayer || type == kActorHuman || type == kActorEnemy;
}
inline C_human* AsHuman(C_actor* actor) {
  return actor && IsHumanType(actor->type) ? static_cast<C_human*>(actor) : nullptr;
}
inline const C_human* AsHuman(const C_actor* actor) {
  return actor && IsHumanType(actor->type) ? static_cast<const C_human*>(actor) : nullptr;
}

// The actor as a person in play, or null: the player (2) or a computer-
// controlled person (27), never a bare C_human (3). This is the one question
// the scripts, the camera, shots, blows and seats ask of "a human".
inline bool IsPlayerOrEnemyType(int32_t type) {
  return type == kActorPlayer || type == kActorEnemy;
}
inline C_human* AsPlayerOrEnemy(C_actor* actor) {
  return actor && IsPlayerOrEnemyType(actor->type) ? static_cast<C_human*>(actor) : nullptr;
}
inline const C_human* AsPlayerOrEnemy(const C_actor* actor) {
  return actor && IsPlayerOrEnemyType(actor->type) ? static_cast<const C_human*>(actor) : nullptr;
}
