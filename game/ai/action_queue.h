// The queue of AI actions of an enemy: every action is a heap record with a
// typed parameter block, made by one of the factories below and owned by the
// one list it is handed to (main, side or look). The top of the main list
// runs; the side and look actions attached to it (owner or link equal to its
// id) run beside it. Ids come from the queue's counter and are never reused
// until Clear(true). What an action does while it runs is the executor's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/ai/ai_look_around.h"
#include "platform/math3d.h"

class C_actor;
class C_ai_path;
class C_enemy;
class Y3D_frame;
struct S_ai_sub_object;

// Action types.
enum : int32_t {
  kActionMove = 0,
  kActionFollow = 1,
  kActionWatchActor = 3,
  kActionFace = 5,
  kActionFire = 6,
  kActionOpenDoor = 7,
  kActionBoard = 8,
  kActionWait = 9,
  kActionRunAway = 10,
  kActionSideLook = 11,
  kActionShoulderLook = 12,
  kActionUseCar = 13,
  kActionHoldWhileSet = 14,
  kActionRunCloser = 16,
  kActionIdleGlances = 17,
  kActionDelay = 18,
  kActionCloseDoor = 19,
  kActionMoveToCar = 20,
  kActionStepAway = 21,
  kActionStrafe = 22,
  kActionJump = 23,
  kActionCover = 24,
  kActionCoverAim = 25,
  kActionCoverShoot = 26,
  kActionCoverPeek = 27,
  kActionCoverFight = 28,
  kActionRangeFight = 29,
  kActionCloseFight = 30,
  kActionHuntApproach = 31,
  kActionRide = 32,
  kActionHuntDown = 33,
  kActionHold = 34,
  kActionKickDriver = 35,
  kActionLookAround = 36,
  kActionDodgeCars = 37,
  kActionBackOff = 38,
  kActionBackOffSide = 39,
  kActionPhoneCall = 40,
  kActionSidestep = 41,
  kActionLeaveFireLine = 42,
};

// Deletes a path the way an action frees it: cleared, then deleted.
struct S_ai_path_free {
  void operator()(C_ai_path* path) const;
};
using S_ai_path_ptr = std::unique_ptr<C_ai_path, S_ai_path_free>;

// A cover spot as the cover search finds it (36 bytes in a save).
struct S_ai_cover {
  S_vector position{0.0f, 0.0f, 0.0f};
  S_vector direction{0.0f, 0.0f, 0.0f};
  S_ai_sub_object* point = nullptr;  // an AI cluster sub-object of kind 2
  int32_t side = 0;                  // 0, 1 or 2
  float distance = 0.0f;
};

// A line of fire the enemy stands in (40 bytes in a save).
struct S_ai_fire_line {
  S_vector shooter{0.0f, 0.0f, 0.0f};
  S_vector direction{0.0f, 0.0f, 0.0f};  // unit
  float reach = 0.0f;
  float outer_cone = 0.0f;  // cosines
  float inner_cone = 0.0f;
  float alignment = 0.0f;
};

// The parameter block of an action; each type has its own (below). Fields
// marked "executor" belong to the executor and start at zero.
struct S_ai_action_params {
  virtual ~S_ai_action_params() = default;
  // The block's path slot, or null for a type without one.
  virtual C_ai_path* Path() const { return nullptr; }
  // Drops every pointer the block holds to the actor (the path's are the
  // queue's business).
  virtual void ForgetActor(const C_actor*) {}
};

// A block with a path slot.
struct S_ai_path_params : S_ai_action_params {
  C_ai_path* Path() const override { return path.get(); }
  S_ai_path_ptr path;
};

struct S_move_params : S_ai_path_params {  // 0
  S_vector position{0.0f, 0.0f, 0.0f};
  int32_t planner_mode = 0;  // 0 walk graph, 1 AI clusters, 2 with the radius
  uint32_t planner_flags = 0;
  uint32_t options = 0;  // bit 0 run, bit 1 arrive within the radius (x-z)
  float radius = 0.0f;
};

struct S_follow_params : S_ai_path_params {  // 1
  C_actor* actor = nullptr;
  float distance = 0.0f;
  uint32_t options = 0;
  uint32_t planner_flags = 0;
  void ForgetActor(const C_actor* a) override;
};

struct S_watch_actor_params : S_ai_action_params {  // 3
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_door_params : S_ai_action_params {  // 7, 19
  C_actor* door = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_hold_while_set_params : S_ai_action_params {  // 14
  uint32_t word = 0;  // written from outside; the action ends at 0
};

struct S_idle_glances_params : S_ai_action_params {  // 17
  uint32_t random_range = 0;  // ms
};

struct S_face_params : S_ai_action_params {  // 5
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_fire_params : S_ai_action_params {  // 6
  float value = -1.0f;                       // negative: none
  uint32_t flags = 0;                        // bit 0: the value counts
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_board_params : S_ai_path_params {  // 8
  C_actor* actor = nullptr;
  C_actor* second_actor = nullptr;
  uint32_t word_a = 0;
  uint32_t word_b = 0;
  float dist2 = 0.0f;
  void ForgetActor(const C_actor* a) override;
};

struct S_wait_params : S_ai_action_params {  // 9
  uint32_t word_a = 0;
  uint32_t word_b = 0;
};

struct S_run_away_params : S_ai_path_params {  // 10
  C_actor* actor = nullptr;
  float distance = 0.0f;  // 1.0 or less becomes 20.0
  uint32_t planner_flags = 0;
  uint32_t word = 0;
  uint32_t time = 0;
  uint32_t executor[2] = {};
  void ForgetActor(const C_actor* a) override;
};

struct S_side_look_params : S_ai_action_params {  // 11
  S_vector direction{0.0f, 0.0f, 0.0f};
  uint32_t word_a = 0;
  uint32_t word_b = 0;
  uint32_t executor = 0;
};

struct S_shoulder_look_params : S_ai_action_params {  // 12
  S_vector look{0.0f, 0.0f, 0.0f};
  S_vector reversed{0.0f, 0.0f, 0.0f};
  uint32_t executor = 0;
  uint32_t time = 0;
};

struct S_use_car_params : S_ai_action_params {  // 13
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_run_closer_params : S_ai_path_params {  // 16
  S_vector position{0.0f, 0.0f, 0.0f};           // the actor's when made
  C_actor* actor = nullptr;
  float far2 = 0.0f;
  float near2 = 0.0f;  // arrival
  uint32_t planner_flags = 0;
  uint32_t options = 0;
  void ForgetActor(const C_actor* a) override;
};

struct S_delay_params : S_ai_action_params {  // 18
  uint32_t word = 0;
};

struct S_move_to_car_params : S_ai_path_params {  // 20
  S_vector seat_point{0.0f, 0.0f, 0.0f};
  float far2 = 0.0f;
  float near2 = 0.0f;
  int32_t seat = 0;
  uint32_t planner_flags = 0;
  uint32_t entry_mode = 0;
  C_actor* car = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_step_away_params : S_ai_action_params {  // 21
  S_vector position{0.0f, 0.0f, 0.0f};            // executor
  uint32_t word = 0;
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_strafe_params : S_ai_action_params {  // 22
  S_vector position{0.0f, 0.0f, 0.0f};
  float dist2 = 0.0f;
  uint32_t word = 0;
  uint32_t start = 0;
  uint32_t time = 0;
};

struct S_jump_params : S_ai_action_params {  // 23
  uint32_t word = 0;
};

struct S_cover_params : S_ai_path_params {  // 24
  S_vector executor_a[2] = {};
  S_ai_sub_object* cover_point = nullptr;
  S_vector executor_b[2] = {};
  uint32_t executor_c = 0;
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_cover_step_params : S_ai_action_params {  // 25, 26, 27
  uint32_t words[3] = {};
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_cover_fight_params : S_ai_action_params {  // 28
  S_ai_cover cover;
  int32_t side = 0;  // record side 0, 1, 2 gives 1, 0, 2
  uint32_t word_4 = 4;
  uint32_t word_8 = 8;
  uint32_t style = 0;  // random below 16 with bit 1, bit 0 for a cover point of flag bit 0
  uint32_t clock_a = 0;
  uint32_t word = 0;
  uint32_t clock_b = 0;
  C_actor* target = nullptr;
  // Never set: the memory's entries move as it grows and shrinks, so the
  // fight looks the target's entry up on every run. Kept for the block's size.
  const void* memory_entry = nullptr;
  // Mission ms by which the walk back to the cover point should be over
  // (0: none); apart from the flag word (style).
  uint32_t return_deadline = 0;
  void ForgetActor(const C_actor* a) override;
};

struct S_range_fight_params : S_ai_action_params {  // 29
  S_vector shooter_position{0.0f, 0.0f, 0.0f};
  S_vector target_position{0.0f, 0.0f, 0.0f};
  float dist2 = 0.0f;
  float bias = 0.0f;
  uint32_t zero = 0;
  uint32_t clocks[3] = {};
  uint32_t flags = 0;
  uint32_t word_4 = 4;
  C_actor* target = nullptr;
  Y3D_frame* aim_frame = nullptr;  // "Back2", else the model frame
  void ForgetActor(const C_actor* a) override;
};

struct S_close_fight_params : S_ai_path_params {  // 30
  S_vector target_position{0.0f, 0.0f, 0.0f};
  S_vector executor[2] = {};
  float distance = 0.0f;
  uint32_t clocks[3] = {};
  uint32_t words[3] = {0, 1, 0};  // 0, 1, mode
  uint32_t zeros[3] = {};
  C_actor* target = nullptr;
  Y3D_frame* aim_frame = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_hunt_approach_params : S_ai_action_params {  // 31
  S_vector position{0.0f, 0.0f, 0.0f};                // the hunter's when made
  float value = 0.0f;
  uint32_t word = 0;
  uint32_t zero = 0;
  C_actor* target = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_ride_params : S_ai_action_params {  // 32
  S_vector entry{0.0f, 0.0f, 0.0f};
  uint32_t word = 1;
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_hunt_down_params : S_ai_path_params {  // 33
  S_vector target_position{0.0f, 0.0f, 0.0f};
  S_vector executor[2] = {};
  float value_b = 0.0f;
  uint32_t clocks[3] = {};
  uint32_t one = 1;
  uint32_t word_c = 0;
  uint32_t zero = 0;
  uint32_t random = 0;  // below 4000
  uint32_t word_a = 0;
  uint32_t zeros[2] = {};
  uint32_t next_check = 0;  // raised by a sighting of another hunter
  uint32_t zero_b = 0;
  C_actor* target = nullptr;
  // The scene a police check plays with its suspect (enemy_police_check.cpp):
  // what it changed, undone when the check ends or is freed before its end.
  C_enemy* officer = nullptr;
  uint32_t scene = 0;
  ~S_hunt_down_params() override;
  void ForgetActor(const C_actor* a) override;
};

struct S_hold_params : S_ai_path_params {  // 34
  S_vector position{0.0f, 0.0f, 0.0f};
  S_vector position_again{0.0f, 0.0f, 0.0f};
  float dist2 = 0.0f;
  uint32_t words[5] = {0, 1, 0, 0, 0};  // 0, 1, word, 0, 0
};

struct S_kick_driver_params : S_ai_path_params {  // 35
  uint32_t zero_a = 0;
  float value = 666.0f;
  uint32_t zero_b = 0;
  float far2 = 0.0f;
  float near2 = 0.0f;
  uint32_t planner_flags = 0;
  uint32_t zero_c = 0;
  C_actor* car = nullptr;  // the driver's car when he sits in one
  C_actor* driver = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_look_around_params : S_ai_action_params {  // 36
  S_ai_look_around look;
  uint32_t next_step = 0;
  uint32_t word = 0;
  int32_t octant = 666;
  uint32_t four = 4;
  C_enemy* enemy = nullptr;
  std::vector<C_actor*> actors;
  // executor: the direction looked along and the facing's dot with it.
  S_vector look_direction{0.0f, 0.0f, 1.0f};
  float facing_dot = 1.0f;
  void ForgetActor(const C_actor* a) override;
};

struct S_dodge_cars_params : S_ai_action_params {  // 37
  uint32_t word = 0;
  uint32_t zero = 0;
  uint32_t executor[2] = {};
};

struct S_back_off_params : S_ai_path_params {  // 38, 39
  S_vector position{0.0f, 0.0f, 0.0f};
  uint32_t zeros[2] = {};
  uint32_t word = 0;
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_phone_call_params : S_ai_path_params {  // 40
  S_vector stand{0.0f, 0.0f, 0.0f};
  S_vector second{0.0f, 0.0f, 0.0f};
  uint32_t end_time = 0;
  uint32_t zero_a = 0;
  int32_t telephone = 0;
  uint32_t zero_b = 0;
  uint32_t mode = 0;
};

struct S_sidestep_params : S_ai_action_params {  // 41
  uint32_t word = 0;
  uint32_t until = 0;  // clock + 800
  C_actor* actor = nullptr;
  void ForgetActor(const C_actor* a) override;
};

struct S_leave_fire_line_params : S_ai_action_params {  // 42
  S_ai_fire_line line;
  uint32_t word = 0;
  uint32_t until = 0;  // clock + 800
};

// One queued action.
struct S_ai_action {
  int32_t type = 0;
  uint32_t id = 0;
  uint32_t owner = 0;       // the main action it belongs to, 0 free-standing
  uint32_t link = 0;        // main: the one it interrupts; side: a further main it runs under
  uint32_t start_time = 0;  // 0: not started (the executor starts it)
  int32_t param_size = 0;   // byte size of the block in a save
  uint32_t flags = 0;       // request bits of SetSideFlags
  int32_t result = 0;       // the executor's last result
  std::unique_ptr<S_ai_action_params> params;

  // The block as its type's record, or null for another type.
  template <class T>
  T* Params() const {
    return dynamic_cast<T*>(params.get());
  }
  bool AttachedTo(uint32_t main_id) const { return owner == main_id || link == main_id; }
};

using S_ai_action_ptr = std::unique_ptr<S_ai_action>;

class C_action_queue {
public:
  // ---- factories: a new record with the next id, owner and link both
  // `owner`; not queued. Start times and the "clock" fields read the mission
  // clock. ----
  S_ai_action_ptr NewMoveAction(const S_vector& position, int32_t planner_mode,
                                uint32_t planner_flags, uint32_t options, float radius,
                                S_ai_path_ptr path, uint32_t owner);
  S_ai_action_ptr NewFollowAction(C_actor* actor, float distance, uint32_t planner_flags,
                                  uint32_t options, S_ai_path_ptr path, uint32_t owner);
  S_ai_action_ptr NewFaceAction(C_actor* actor, uint32_t owner);
  // The quiet actions other components make: watching an actor (3), a door
  // opened (7) or closed behind oneself (19), holding while the block's
  // word is set (14), glances while standing (17).
  S_ai_action_ptr NewWatchActorAction(C_actor* actor, uint32_t owner);
  S_ai_action_ptr NewOpenDoorAction(C_actor* door, uint32_t owner);
  S_ai_action_ptr NewCloseDoorAction(C_actor* door, uint32_t owner);
  S_ai_action_ptr NewHoldWhileSetAction(uint32_t word, uint32_t owner);
  S_ai_action_ptr NewIdleGlancesAction(uint32_t random_range, uint32_t owner);
  S_ai_action_ptr NewFireAction(C_actor* actor, float value, uint32_t flags, uint32_t owner);
  S_ai_action_ptr NewBoardAction(C_actor* actor, uint32_t word_a, uint32_t word_b, float distance,
                                 S_ai_path_ptr path, uint32_t owner);
  S_ai_action_ptr NewWaitAction(uint32_t word_a, uint32_t word_b, uint32_t owner);
  S_ai_action_ptr NewRunAwayAction(C_actor* actor, float distance, uint32_t word, uint32_t time,
                                   uint32_t planner_flags, S_ai_path_ptr path, uint32_t owner);
  S_ai_action_ptr NewSideLookAction(const S_vector& direction, uint32_t word_a, uint32_t word_b,
                                    uint32_t owner);
  S_ai_action_ptr NewShoulderLookAction(const S_vector& v, uint32_t time, bool side,
                                        uint32_t owner);
  S_ai_action_ptr NewUseCarAction(C_actor* actor, uint32_t owner);
  S_ai_action_ptr NewRunCloserAction(C_actor* actor, float far_distance, float near_distance,
                                     uint32_t options, uint32_t planner_flags, S_ai_path_ptr path,
                                     uint32_t owner);
  S_ai_action_ptr NewDelayAction(uint32_t delay, uint32_t word, uint32_t owner);
  S_ai_action_ptr NewMoveToCarAction(C_actor* car, float far_distance, float near_distance,
                                     int32_t seat, uint32_t entry_mode, uint32_t planner_flags,
                                     S_ai_path_ptr path, uint32_t owner);
  S_ai_action_ptr NewStepAwayAction(C_actor* actor, uint32_t owner);
  S_ai_action_ptr NewStrafeAction(C_actor* actor, uint32_t time, uint32_t word, float distance,
                                  uint32_t owner);
  S_ai_action_ptr NewJumpAction(uint32_t word, uint32_t owner);
  S_ai_action_ptr NewCoverAction(C_actor* actor, S_ai_sub_object* cover_point, uint32_t owner);
  // The aiming, shooting and peeking steps of the cover actions.
  S_ai_action_ptr NewCoverAimAction(C_actor* actor, uint32_t word_a, uint32_t word_b,
                                    uint32_t word_c, uint32_t owner);
  S_ai_action_ptr NewCoverShootAction(C_actor* actor, uint32_t word_a, uint32_t word_b,
                                      uint32_t word_c, uint32_t owner);
  S_ai_action_ptr NewCoverPeekAction(C_actor* actor, uint32_t word_a, uint32_t word_b,
                                     uint32_t word_c, uint32_t owner);
  S_ai_action_ptr NewCoverFightAction(C_actor* target, const S_ai_cover& cover, uint32_t owner);
  // Types 29 and 30: the shooter calls out when it perceives the target.
  S_ai_action_ptr NewRangeFightAction(C_actor* target, C_enemy* shooter, float distance,
                                      uint32_t flags, uint32_t owner);
  S_ai_action_ptr NewCloseFightAction(C_actor* target, C_enemy* shooter, float distance,
                                      uint32_t mode, uint32_t owner);
  S_ai_action_ptr NewHuntApproachAction(C_actor* target, C_actor* hunter, float value,
                                        uint32_t word, uint32_t owner);
  S_ai_action_ptr NewRideAction(C_actor* actor, C_actor* rider, uint32_t owner);
  S_ai_action_ptr NewHuntDownAction(C_actor* target, uint32_t word_a, float value_b,
                                    uint32_t word_c, uint32_t owner);
  S_ai_action_ptr NewHoldAction(C_actor* actor, float distance, uint32_t word, uint32_t owner);
  S_ai_action_ptr NewKickDriverAction(C_actor* driver, float far_distance, float near_distance,
                                      uint32_t planner_flags, S_ai_path_ptr path, uint32_t owner);
  S_ai_action_ptr NewLookAroundAction(C_enemy* enemy, uint32_t word,
                                      const std::vector<C_actor*>& actors, uint32_t owner);
  S_ai_action_ptr NewDodgeCarsAction(uint32_t word, uint32_t owner);
  // Backing off while aiming: straight back (38) or to the side (39).
  S_ai_action_ptr NewBackOffAction(C_actor* actor, uint32_t word, const S_vector& position,
                                   uint32_t owner);
  S_ai_action_ptr NewBackOffSideAction(C_actor* actor, uint32_t word, const S_vector& position,
                                       uint32_t owner);
  S_ai_action_ptr NewPhoneCallAction(int32_t telephone, uint32_t call_time, uint32_t mode,
                                     uint32_t owner);
  S_ai_action_ptr NewSidestepAction(C_actor* actor, uint32_t word, uint32_t owner);
  S_ai_action_ptr NewLeaveFireLineAction(const S_ai_fire_line& line, uint32_t word, uint32_t owner);

  // ---- ids ----
  uint32_t NextId() { return ++next_id_; }
  uint32_t LastId() const { return next_id_; }
  // After loading: the counter moves past every id the lists hold, so a new
  // action never shares an id with a loaded one.
  void RaiseIdPast();

  // ---- pushing ----
  void PushMain(S_ai_action_ptr action);
  void ReplaceAll(S_ai_action_ptr action);
  // The action runs over the current top, which takes its side and look
  // actions under it and comes back when the interrupt is popped.
  void PushInterrupt(S_ai_action_ptr action);
  void PushLook(S_ai_action_ptr action);
  void ReplaceLook(S_ai_action_ptr action);
  void PushSide(S_ai_action_ptr action);
  void ReplaceSide(S_ai_action_ptr action);

  // ---- finding ----
  S_ai_action* Top() const;
  // From the top down, the first main action that interrupts nothing.
  S_ai_action* CurrentBase() const;
  // Main from the top, then (unless main_only) side and look from their ends.
  bool FindByType(int32_t type, S_ai_action** out, bool main_only) const;
  S_ai_action* FindMainByType(int32_t type) const;
  bool HasLookFor(const S_ai_action& action) const;
  void RelinkSide(uint32_t old_id, uint32_t new_id);
  void RelinkLook(uint32_t old_id, uint32_t new_id);
  void SetSideFlags(uint32_t owner_id, uint32_t bits);

  // ---- removing ----
  // The top and the side and look actions it owns at the ends of their
  // lists; the rest of the main list starts again when it is on top.
  void PopMain();
  void PopSide();
  void PopLook();
  // Frees every action; with reset_ids the counter starts again at 0.
  void Clear(bool reset_ids);
  // Paths of every action let go of the actor, and so do the blocks.
  void ForgetActor(const C_actor* actor);

  bool Empty() const { return main.empty() && side.empty() && look.empty(); }
  // While an action runs, what the queue lets go (an event the action raises
  // may clear it) is kept alive until the outermost run is over.
  void BeginRun() { ++running_; }
  void EndRun();

  // Lists, top last. Loading appends to them directly.
  std::vector<S_ai_action_ptr> main;
  std::vector<S_ai_action_ptr> side;
  std::vector<S_ai_action_ptr> look;

private:
  S_ai_action_ptr NewCoverStepAction(int32_t type, C_actor* actor, uint32_t word_a, uint32_t word_b,
                                     uint32_t word_c, uint32_t owner);
  S_ai_action_ptr NewBackOff(int32_t type, C_actor* actor, uint32_t word, const S_vector& position,
                             uint32_t owner);
  S_ai_action_ptr Make(int32_t type, std::unique_ptr<S_ai_action_params> params, int32_t size,
                       bool clock_start, uint32_t owner);

  // The last entry of the list goes (kept in retired_ while a run lasts).
  void DropLast(std::vector<S_ai_action_ptr>& list);
  void DropAll(std::vector<S_ai_action_ptr>& list);

  uint32_t next_id_ = 0;
  int32_t running_ = 0;
  std::vector<S_ai_action_ptr> retired_;
};

// The mission clock the factories and the enemy's AI read (0 without a mission).
uint32_t AiClock();
