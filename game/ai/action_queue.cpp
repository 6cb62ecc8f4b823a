// The action queue: factories, ids, pushing, interrupting, popping and freeing.
#include "game/ai/action_queue.h"

#include <utility>

#include "game/ai/enemy.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_clusters.h"
#include "game/navigation/ai_path.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Distances of runs away at or below this are taken as the default.
constexpr float kRunAwayShortest = 1.0f;
constexpr float kRunAwayDefault = 20.0f;
// Added to the clock for the end time of a sidestep and of leaving a line of fire.
constexpr uint32_t kStepTimeMs = 800;
constexpr uint32_t kLookAroundFirstStepMs = 500;
// Added to the start time, which therefore lies a minute ahead of the clock when the action is
// made.
constexpr uint32_t kHuntApproachMs = 60000;
constexpr uint32_t kRideStartMs = 2000;
// The fight factories' call-outs: voice groups 0 (armed) and 1.
constexpr int32_t kFightCallArmed = 0;
constexpr int32_t kFightCall = 1;
constexpr int32_t kFightTacticRange = 1;

// Takes the field by reference and compares addresses only, so the actor itself is not read. A
// field that holds another actor keeps it.
void Forget(C_actor*& field, const C_actor* a) {
  if (field == a) field = nullptr;
}

// No actor gives the origin, so the factories can pass a null on without a test of their own. The
// world position of the frame is preferred; GetPos serves an actor without a frame.
S_vector ActorPosition(const C_actor* actor) {
  if (!actor) return S_vector(0.0f, 0.0f, 0.0f);
  if (Y3D_frame* f = actor->GetFrame()) return f->GetWorldPos();
  return actor->GetPos();
}

// The target's "Back2" joint, else its model frame.
Y3D_frame* AimFrame(C_actor* target) {
  // Null comes back for no target and for a target without a model; the aim_frame of a fight can
  // therefore be null. The frame belongs to the target, so whoever stores it must drop it together
  // with the target.
  Y3D_frame* model = target ? target->GetFrame() : nullptr;
  if (!model) return nullptr;
  Y3D_frame* back = model->FindChildFrame("Back2", 0xffff);
  return back ? back : model;
}

// The shooter calls out at a target it perceives.
void FightCallOut(C_enemy* shooter, C_actor* target) {
  // The shooter is tested before it is asked, since fights can be made without one.
  if (!shooter || !shooter->Perceives(target)) return;
  if (shooter->inventory.GetRightHandItem() != 0)
    shooter->voice.Say(kFightCallArmed, 5000, 2000, 0, 0, 20, 2);
  shooter->voice.Say(kFightCall, 5000, 2000, 0, 0, 20, 2);
}

// Stand point and second point of a telephone of the mission's list.
void PhonePoints(int32_t index, S_vector& stand, S_vector& second) {
  // With no mission, an index out of range, or an entry with neither frame nor object, both points
  // keep what the caller had in them. The same holds for a kind other than 0 and 1.
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission || index < 0 || static_cast<size_t>(index) >= mission->alarms.size()) return;
  const S_alarm_or_phone& phone = mission->alarms[static_cast<size_t>(index)];
  S_vector p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
  if (phone.frame) {
    p = phone.frame->GetWorldPos();
    d = phone.frame->GetWorldDir();
  } else if (phone.object) {
    p = phone.object->pos;
    S_matrix m;
    m.SetRot3(phone.object->rot);
    // Row 2 is the local z axis: an unturned object gives (0, 0, 1), the value d starts with.
    d = m.GetRow(2);
  } else {
    return;
  }
  // The direction is flattened before it is normalized, so the distances below are measured along
  // the ground even when the telephone is tilted.
  d.y = 0.0f;
  d.Normalize();
  if (phone.kind == 0) {
    // Both points lie on the line through the telephone, against its direction. At (10, 0, 5) with
    // direction (0, 0, 1) the stand point is (10, 0, 3.7) and the second (10, 0, 4.3).
    stand = p - d * 1.3f;
    second = p - d * 0.7f;
  } else if (phone.kind == 1) {
    // The direction is turned a quarter in the ground plane and given a height of -0.5, as d.y is
    // 0 here. For (0, 0, 1) side is (1, -0.5, 0), so the stand point is p + (-1.3, 0.65, 0) and
    // the second p + (-0.3, 0.15, 0).
    const S_vector side(d.z, d.y - 0.5f, -d.x);
    stand = p - side * 1.3f;
    second = p - side * 0.3f;
  }
}

}  // namespace

uint32_t AiClock() {
  // Without a game or a mission the clock reads 0, so actions can still be made; their times then
  // count from 0.
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetTime() : 0;
}

void S_ai_path_free::operator()(C_ai_path* path) const {
  // The path is cleared before it is deleted, and a null is accepted.
  if (!path) return;
  path->Clear();
  delete path;
}

// C_action_queue::ForgetActor calls these for the actions in its lists, so that no parameter block
// keeps a pointer to an actor that is going away. A parameter type that gains an actor pointer
// must clear it here too.
void S_follow_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_face_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_watch_actor_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_door_params::ForgetActor(const C_actor* a) { Forget(door, a); }
void S_fire_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
// Both fields are tested, since either or both can hold the actor.
void S_board_params::ForgetActor(const C_actor* a) {
  Forget(actor, a);
  Forget(second_actor, a);
}
void S_run_away_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_use_car_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_run_closer_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_move_to_car_params::ForgetActor(const C_actor* a) { Forget(car, a); }
void S_step_away_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_cover_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_cover_step_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
// The memory entry goes together with the target; for another actor the early return leaves both
// in place.
void S_cover_fight_params::ForgetActor(const C_actor* a) {
  if (target != a) return;
  target = nullptr;
  memory_entry = nullptr;
}
// The aim frame was taken from the target's model by AimFrame, so it must not outlive the target.
// The stored positions are plain copies and stay.
void S_range_fight_params::ForgetActor(const C_actor* a) {
  if (target != a) return;
  target = nullptr;
  aim_frame = nullptr;
}
void S_close_fight_params::ForgetActor(const C_actor* a) {
  if (target != a) return;
  target = nullptr;
  aim_frame = nullptr;
}
void S_hunt_approach_params::ForgetActor(const C_actor* a) { Forget(target, a); }
void S_ride_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
// The two fields are cleared independently: losing the car keeps the driver, and losing the driver
// keeps the car.
void S_kick_driver_params::ForgetActor(const C_actor* a) {
  Forget(car, a);
  Forget(driver, a);
}
// The enemy is compared by hand because a C_enemy pointer cannot bind to the C_actor reference
// Forget takes. The list is shortened, not filled with nulls, and loses every entry equal to the
// actor.
void S_look_around_params::ForgetActor(const C_actor* a) {
  if (enemy == a) enemy = nullptr;
  std::erase(actors, a);
}
void S_back_off_params::ForgetActor(const C_actor* a) { Forget(actor, a); }
void S_sidestep_params::ForgetActor(const C_actor* a) { Forget(actor, a); }

// ---- factories ----

S_ai_action_ptr C_action_queue::Make(int32_t type, std::unique_ptr<S_ai_action_params> params,
                                     int32_t size, bool clock_start, uint32_t owner) {
  // Every factory ends here. The id is drawn when the action is made, whether or not it is ever
  // pushed. Link starts equal to owner, and interrupts later change only the link, so owner keeps
  // telling whom the action belongs to. An action of owner 0 has link 0, which is what CurrentBase
  // looks for.
  auto action = std::make_unique<S_ai_action>();
  action->type = type;
  action->id = NextId();
  action->owner = owner;
  action->link = owner;
  // A start time of 0 marks an action whose clock has not been started; PopMain puts actions back
  // to the same value.
  action->start_time = clock_start ? AiClock() : 0;
  // The size is a number recorded by the factory; the block itself is allocated by its own type,
  // so the two are not tied together.
  action->param_size = size;
  action->params = std::move(params);
  return action;
}

S_ai_action_ptr C_action_queue::NewMoveAction(const S_vector& position, int32_t planner_mode,
                                              uint32_t planner_flags, uint32_t options,
                                              float radius, S_ai_path_ptr path, uint32_t owner) {
  auto p = std::make_unique<S_move_params>();
  p->position = position;
  p->planner_mode = planner_mode;
  p->planner_flags = planner_flags;
  p->options = options;
  p->radius = radius;
  // The test must come before the move, which empties path; afterwards it would be false every
  // time. An action given a ready path starts on the clock, one without a path starts at 0. The
  // other factories that compute started follow the same order.
  const bool started = path != nullptr;
  p->path = std::move(path);
  return Make(kActionMove, std::move(p), 32, started, owner);
}

S_ai_action_ptr C_action_queue::NewFollowAction(C_actor* actor, float distance,
                                                uint32_t planner_flags, uint32_t options,
                                                S_ai_path_ptr path, uint32_t owner) {
  auto p = std::make_unique<S_follow_params>();
  p->actor = actor;
  p->distance = distance;
  p->options = options;
  p->planner_flags = planner_flags;
  const bool started = path != nullptr;
  p->path = std::move(path);
  return Make(kActionFollow, std::move(p), 20, started, owner);
}

S_ai_action_ptr C_action_queue::NewFaceAction(C_actor* actor, uint32_t owner) {
  auto p = std::make_unique<S_face_params>();
  p->actor = actor;
  return Make(kActionFace, std::move(p), 4, false, owner);
}

S_ai_action_ptr C_action_queue::NewWatchActorAction(C_actor* actor, uint32_t owner) {
  auto p = std::make_unique<S_watch_actor_params>();
  p->actor = actor;
  return Make(kActionWatchActor, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewOpenDoorAction(C_actor* door, uint32_t owner) {
  auto p = std::make_unique<S_door_params>();
  p->door = door;
  return Make(kActionOpenDoor, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewCloseDoorAction(C_actor* door, uint32_t owner) {
  auto p = std::make_unique<S_door_params>();
  p->door = door;
  return Make(kActionCloseDoor, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewHoldWhileSetAction(uint32_t word, uint32_t owner) {
  auto p = std::make_unique<S_hold_while_set_params>();
  p->word = word;
  return Make(kActionHoldWhileSet, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewIdleGlancesAction(uint32_t random_range, uint32_t owner) {
  auto p = std::make_unique<S_idle_glances_params>();
  p->random_range = random_range;
  return Make(kActionIdleGlances, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewFireAction(C_actor* actor, float value, uint32_t flags,
                                              uint32_t owner) {
  auto p = std::make_unique<S_fire_params>();
  p->value = value;
  // Bit 0 tells that a value was given: value 0 with flags 4 stores 5, while value -1 leaves 4. A
  // caller can also set the bit itself, and a negative value does not clear it.
  p->flags = value >= 0.0f ? flags | 1u : flags;
  p->actor = actor;
  return Make(kActionFire, std::move(p), 12, false, owner);
}

S_ai_action_ptr C_action_queue::NewBoardAction(C_actor* actor, uint32_t word_a, uint32_t word_b,
                                               float distance, S_ai_path_ptr path, uint32_t owner) {
  auto p = std::make_unique<S_board_params>();
  p->actor = actor;
  p->word_a = word_a;
  p->word_b = word_b;
  // Stored squared, so that it can be compared with a squared length without a root: 3 becomes 9.
  // Fields ending in 2 in the other factories are made the same way, and the sign of the argument
  // is lost.
  p->dist2 = distance * distance;
  const bool started = path != nullptr;
  p->path = std::move(path);
  return Make(kActionBoard, std::move(p), 24, started, owner);
}

S_ai_action_ptr C_action_queue::NewWaitAction(uint32_t word_a, uint32_t word_b, uint32_t owner) {
  auto p = std::make_unique<S_wait_params>();
  p->word_a = word_a;
  p->word_b = word_b;
  return Make(kActionWait, std::move(p), 8, true, owner);
}

S_ai_action_ptr C_action_queue::NewRunAwayAction(C_actor* actor, float distance, uint32_t word,
                                                 uint32_t time, uint32_t planner_flags,
                                                 S_ai_path_ptr path, uint32_t owner) {
  auto p = std::make_unique<S_run_away_params>();
  p->actor = actor;
  // Zero and negative distances also take the default: 1.0 becomes 20, 1.5 stays 1.5.
  p->distance = distance <= kRunAwayShortest ? kRunAwayDefault : distance;
  p->planner_flags = planner_flags;
  p->word = word;
  p->time = time;
  const bool started = path != nullptr;
  p->path = std::move(path);
  return Make(kActionRunAway, std::move(p), 32, started, owner);
}

S_ai_action_ptr C_action_queue::NewSideLookAction(const S_vector& direction, uint32_t word_a,
                                                  uint32_t word_b, uint32_t owner) {
  auto p = std::make_unique<S_side_look_params>();
  p->direction = direction;
  p->word_a = word_a;
  p->word_b = word_b;
  return Make(kActionSideLook, std::move(p), 24, true, owner);
}

S_ai_action_ptr C_action_queue::NewShoulderLookAction(const S_vector& v, uint32_t time, bool side,
                                                      uint32_t owner) {
  auto p = std::make_unique<S_shoulder_look_params>();
  // The side flag turns the glance over the right (up x facing), else the left.
  const S_vector across = side ? S_vector(v.z, 0.0f, -v.x) : S_vector(-v.z, 0.0f, v.x);
  // The look points half sideways and half backwards. For v = (0, 0, 1) with side set, across is
  // (1, 0, 0) and look is (0.5, 0, -0.5); without side it is (-0.5, 0, -0.5). A unit v on the
  // ground gives a length of about 0.71, not 1.
  p->look = (across - v) * 0.5f;
  p->reversed = VecNegate(v);
  p->time = time;
  return Make(kActionShoulderLook, std::move(p), 32, true, owner);
}

S_ai_action_ptr C_action_queue::NewUseCarAction(C_actor* actor, uint32_t owner) {
  auto p = std::make_unique<S_use_car_params>();
  p->actor = actor;
  return Make(kActionUseCar, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewRunCloserAction(C_actor* actor, float far_distance,
                                                   float near_distance, uint32_t options,
                                                   uint32_t planner_flags, S_ai_path_ptr path,
                                                   uint32_t owner) {
  auto p = std::make_unique<S_run_closer_params>();
  // The position is a snapshot from the moment of making. It stays usable after ForgetActor has
  // cleared the pointer, but does not follow the actor.
  p->position = ActorPosition(actor);
  p->actor = actor;
  p->far2 = far_distance * far_distance;
  p->near2 = near_distance * near_distance;
  p->planner_flags = planner_flags;
  p->options = options;
  const bool started = path != nullptr;
  p->path = std::move(path);
  return Make(kActionRunCloser, std::move(p), 36, started, owner);
}

S_ai_action_ptr C_action_queue::NewDelayAction(uint32_t delay, uint32_t word, uint32_t owner) {
  auto p = std::make_unique<S_delay_params>();
  p->word = word;
  S_ai_action_ptr action = Make(kActionDelay, std::move(p), 4, true, owner);
  // The start time holds the end of the delay: made at 10000 with a delay of 3000 it is 13000.
  // PopMain relies on this and spares this type when it resets start times.
  action->start_time += delay;
  return action;
}

S_ai_action_ptr C_action_queue::NewMoveToCarAction(C_actor* car, float far_distance,
                                                   float near_distance, int32_t seat,
                                                   uint32_t entry_mode, uint32_t planner_flags,
                                                   S_ai_path_ptr path, uint32_t owner) {
  auto p = std::make_unique<S_move_to_car_params>();
  // An actor that is no car leaves the seat point as the parameters were made. The second point
  // has to be passed to GetSeatPoints but is not kept.
  if (const C_car* c = AsCar(car)) {
    S_vector motion;
    c->GetSeatPoints(seat, &p->seat_point, &motion, false);
  }
  p->far2 = far_distance * far_distance;
  p->near2 = near_distance * near_distance;
  p->seat = seat;
  p->planner_flags = planner_flags;
  p->entry_mode = entry_mode;
  p->car = car;
  p->path = std::move(path);
  // The start time stays 0 here even when a path is handed in, unlike in the other factories that
  // take one.
  return Make(kActionMoveToCar, std::move(p), 40, false, owner);
}

S_ai_action_ptr C_action_queue::NewStepAwayAction(C_actor* actor, uint32_t owner) {
  auto p = std::make_unique<S_step_away_params>();
  p->actor = actor;
  return Make(kActionStepAway, std::move(p), 20, false, owner);
}

S_ai_action_ptr C_action_queue::NewStrafeAction(C_actor* actor, uint32_t time, uint32_t word,
                                                float distance, uint32_t owner) {
  auto p = std::make_unique<S_strafe_params>();
  // Only the position is kept, not the actor, so these parameters have nothing to forget when the
  // actor goes.
  p->position = ActorPosition(actor);
  p->dist2 = distance * distance;
  p->word = word;
  // The time of making is kept in the parameters as well, because PopMain sets the action's own
  // start time to 0 when something above it ends.
  p->start = AiClock();
  p->time = time;
  return Make(kActionStrafe, std::move(p), 28, true, owner);
}

S_ai_action_ptr C_action_queue::NewJumpAction(uint32_t word, uint32_t owner) {
  auto p = std::make_unique<S_jump_params>();
  p->word = word;
  return Make(kActionJump, std::move(p), 4, true, owner);
}

S_ai_action_ptr C_action_queue::NewCoverAction(C_actor* actor, S_ai_sub_object* cover_point,
                                               uint32_t owner) {
  auto p = std::make_unique<S_cover_params>();
  p->cover_point = cover_point;
  p->actor = actor;
  return Make(kActionCover, std::move(p), 64, true, owner);
}

// Common body of the aim, shoot and peek steps, which share one parameter type and differ only in
// the action type; a change here reaches all three.
S_ai_action_ptr C_action_queue::NewCoverStepAction(int32_t type, C_actor* actor, uint32_t word_a,
                                                   uint32_t word_b, uint32_t word_c,
                                                   uint32_t owner) {
  auto p = std::make_unique<S_cover_step_params>();
  p->words[0] = word_a;
  p->words[1] = word_b;
  p->words[2] = word_c;
  p->actor = actor;
  return Make(type, std::move(p), 16, true, owner);
}

S_ai_action_ptr C_action_queue::NewCoverAimAction(C_actor* actor, uint32_t word_a, uint32_t word_b,
                                                  uint32_t word_c, uint32_t owner) {
  return NewCoverStepAction(kActionCoverAim, actor, word_a, word_b, word_c, owner);
}

S_ai_action_ptr C_action_queue::NewCoverShootAction(C_actor* actor, uint32_t word_a,
                                                    uint32_t word_b, uint32_t word_c,
                                                    uint32_t owner) {
  return NewCoverStepAction(kActionCoverShoot, actor, word_a, word_b, word_c, owner);
}

S_ai_action_ptr C_action_queue::NewCoverPeekAction(C_actor* actor, uint32_t word_a, uint32_t word_b,
                                                   uint32_t word_c, uint32_t owner) {
  return NewCoverStepAction(kActionCoverPeek, actor, word_a, word_b, word_c, owner);
}

S_ai_action_ptr C_action_queue::NewCoverFightAction(C_actor* target, const S_ai_cover& cover,
                                                    uint32_t owner) {
  auto p = std::make_unique<S_cover_fight_params>();
  const uint32_t now = AiClock();
  p->cover = cover;
  // Bit 1 is always set. Bit 0 is forced on when the cover point has it in word_a, and otherwise
  // is left to the draw: a draw of 4 gives 6, or 7 with the point's bit.
  p->style = static_cast<uint32_t>(RandomInt(16)) | 2u;
  if (cover.point && (cover.point->word_a & 1u)) p->style |= 1u;
  p->clock_a = now;
  p->clock_b = now;
  // Sides 0 and 1 are swapped; any other value becomes 2.
  p->side = cover.side == 0 ? 1 : cover.side == 1 ? 0 : 2;
  p->target = target;
  return Make(kActionCoverFight, std::move(p), 72, true, owner);
}

S_ai_action_ptr C_action_queue::NewRangeFightAction(C_actor* target, C_enemy* shooter,
                                                    float distance, uint32_t flags,
                                                    uint32_t owner) {
  auto p = std::make_unique<S_range_fight_params>();
  // The clock is read once, so that the three clocks of the fight start exactly equal.
  const uint32_t now = AiClock();
  p->shooter_position = ActorPosition(shooter);
  p->target_position = ActorPosition(target);
  p->dist2 = distance * distance;
  p->bias = shooter ? shooter->TacticBias(kFightTacticRange) : 0.0f;
  p->clocks[0] = p->clocks[1] = p->clocks[2] = now;
  // The draw is added to the caller's bits and clears none of them: flags 8 with a draw of 2 give
  // 10.
  p->flags = flags | static_cast<uint32_t>(RandomInt(4));
  p->target = target;
  p->aim_frame = AimFrame(target);
  // The shooter speaks while the action is being made, so a caller that makes one and throws it
  // away is still heard.
  FightCallOut(shooter, target);
  return Make(kActionRangeFight, std::move(p), 64, true, owner);
}

S_ai_action_ptr C_action_queue::NewCloseFightAction(C_actor* target, C_enemy* shooter,
                                                    float distance, uint32_t mode, uint32_t owner) {
  auto p = std::make_unique<S_close_fight_params>();
  const uint32_t now = AiClock();
  p->target_position = ActorPosition(target);
  // Kept as a plain distance, where the range fight stores the square; the two fields cannot be
  // compared with the same expression.
  p->distance = distance;
  p->clocks[0] = p->clocks[1] = p->clocks[2] = now;
  p->words[2] = mode;
  p->target = target;
  p->aim_frame = AimFrame(target);
  FightCallOut(shooter, target);
  return Make(kActionCloseFight, std::move(p), 88, true, owner);
}

S_ai_action_ptr C_action_queue::NewHuntApproachAction(C_actor* target, C_actor* hunter, float value,
                                                      uint32_t word, uint32_t owner) {
  auto p = std::make_unique<S_hunt_approach_params>();
  // This is where the hunter stood when the action was made, not the target's place.
  p->position = ActorPosition(hunter);
  p->value = value;
  p->word = word;
  p->target = target;
  S_ai_action_ptr action = Make(kActionHuntApproach, std::move(p), 28, true, owner);
  // Made at 5000, the action carries a start time of 65000. Only a delay is spared by PopMain, so
  // this time is set to 0 when an action above it is popped.
  action->start_time += kHuntApproachMs;
  return action;
}

S_ai_action_ptr C_action_queue::NewRideAction(C_actor* actor, C_actor* rider, uint32_t owner) {
  auto p = std::make_unique<S_ride_params>();
  // The exit: the entry of the rider's train nearest to it.
  if (const C_human* h = AsHuman(rider))
    if (const C_railway* train = h->car.vehicle ? AsRailway(h->car.vehicle) : nullptr)
      train->FindEntry(h, &p->entry, nullptr, nullptr);
  p->actor = actor;
  S_ai_action_ptr action = Make(kActionRide, std::move(p), 20, true, owner);
  action->start_time += kRideStartMs;
  return action;
}

S_ai_action_ptr C_action_queue::NewHuntDownAction(C_actor* target, uint32_t word_a, float value_b,
                                                  uint32_t word_c, uint32_t owner) {
  auto p = std::make_unique<S_hunt_down_params>();
  // One reading serves the three clocks and the next check, so the first check is due at once. The
  // random part is drawn once for the whole life of the action.
  const uint32_t now = AiClock();
  p->target_position = ActorPosition(target);
  p->value_b = value_b;
  p->clocks[0] = p->clocks[1] = p->clocks[2] = now;
  p->word_c = word_c;
  p->random = static_cast<uint32_t>(RandomInt(4000));
  p->word_a = word_a;
  p->next_check = now;
  p->target = target;
  return Make(kActionHuntDown, std::move(p), 96, true, owner);
}

S_ai_action_ptr C_action_queue::NewHoldAction(C_actor* actor, float distance, uint32_t word,
                                              uint32_t owner) {
  auto p = std::make_unique<S_hold_params>();
  // Both positions start at the same place, and the actor itself is not stored, so the place to
  // hold does not move with it.
  p->position = p->position_again = ActorPosition(actor);
  p->dist2 = distance * distance;
  p->words[2] = word;
  return Make(kActionHold, std::move(p), 52, true, owner);
}

S_ai_action_ptr C_action_queue::NewKickDriverAction(C_actor* driver, float far_distance,
                                                    float near_distance, uint32_t planner_flags,
                                                    S_ai_path_ptr path, uint32_t owner) {
  auto p = std::make_unique<S_kick_driver_params>();
  p->far2 = far_distance * far_distance;
  p->near2 = near_distance * near_distance;
  p->planner_flags = planner_flags;
  // The car is filled only when the driver is a human seated in a vehicle of type car; a passenger
  // of a train leaves it unset. It is read once, so a later change of car is not noticed here.
  if (const C_human* h = AsHuman(driver); h && h->car.vehicle && h->car.vehicle->type == kActorCar)
    p->car = h->car.vehicle;
  p->driver = driver;
  const bool started = path != nullptr;
  p->path = std::move(path);
  return Make(kActionKickDriver, std::move(p), 40, started, owner);
}

S_ai_action_ptr C_action_queue::NewLookAroundAction(C_enemy* enemy, uint32_t word,
                                                    const std::vector<C_actor*>& actors,
                                                    uint32_t owner) {
  auto p = std::make_unique<S_look_around_params>();
  p->look.Init(ActorPosition(enemy));
  // The first step is due half a second after the action is made.
  p->next_step = AiClock() + kLookAroundFirstStepMs;
  p->word = word;
  p->enemy = enemy;
  // The list is copied, so the caller may change or drop its own; ForgetActor then works on this
  // copy.
  p->actors = actors;
  if (enemy) {
    const S_vector from = ActorPosition(enemy);
    // Only actors perceived at this moment get a weight, and nulls are passed over. The direction
    // runs from the enemy to the actor: from (2, 0, 0) to (5, 0, 4) it is (3, 0, 4).
    for (C_actor* a : p->actors)
      if (a && enemy->Perceives(a))
        p->look.SetWeight(ActorPosition(a) - from, enemy->RelationWeight(a), true);
  }
  return Make(kActionLookAround, std::move(p), 132, true, owner);
}

S_ai_action_ptr C_action_queue::NewDodgeCarsAction(uint32_t word, uint32_t owner) {
  auto p = std::make_unique<S_dodge_cars_params>();
  p->word = word;
  return Make(kActionDodgeCars, std::move(p), 16, true, owner);
}

// Common body of the two back-off actions, which differ only in their type.
S_ai_action_ptr C_action_queue::NewBackOff(int32_t type, C_actor* actor, uint32_t word,
                                           const S_vector& position, uint32_t owner) {
  auto p = std::make_unique<S_back_off_params>();
  p->position = position;
  p->word = word;
  p->actor = actor;
  return Make(type, std::move(p), 32, true, owner);
}

S_ai_action_ptr C_action_queue::NewBackOffAction(C_actor* actor, uint32_t word,
                                                 const S_vector& position, uint32_t owner) {
  return NewBackOff(kActionBackOff, actor, word, position, owner);
}

S_ai_action_ptr C_action_queue::NewBackOffSideAction(C_actor* actor, uint32_t word,
                                                     const S_vector& position, uint32_t owner) {
  return NewBackOff(kActionBackOffSide, actor, word, position, owner);
}

S_ai_action_ptr C_action_queue::NewPhoneCallAction(int32_t telephone, uint32_t call_time,
                                                   uint32_t mode, uint32_t owner) {
  auto p = std::make_unique<S_phone_call_params>();
  // For a telephone that is not found, both points stay as the parameters were made, and the
  // action is still returned.
  PhonePoints(telephone, p->stand, p->second);
  // An absolute time: a call of 5000 made at 10000 ends at 15000.
  p->end_time = AiClock() + call_time;
  p->telephone = telephone;
  p->mode = mode;
  return Make(kActionPhoneCall, std::move(p), 48, true, owner);
}

S_ai_action_ptr C_action_queue::NewSidestepAction(C_actor* actor, uint32_t word, uint32_t owner) {
  auto p = std::make_unique<S_sidestep_params>();
  p->word = word;
  // The end is an absolute time in the parameters, 2800 for a step made at 2000, so the reset of
  // start times in PopMain does not touch it.
  p->until = AiClock() + kStepTimeMs;
  p->actor = actor;
  return Make(kActionSidestep, std::move(p), 12, true, owner);
}

S_ai_action_ptr C_action_queue::NewLeaveFireLineAction(const S_ai_fire_line& line, uint32_t word,
                                                       uint32_t owner) {
  auto p = std::make_unique<S_leave_fire_line_params>();
  p->line = line;
  p->word = word;
  p->until = AiClock() + kStepTimeMs;
  return Make(kActionLeaveFireLine, std::move(p), 48, true, owner);
}

// ---- ids ----

void C_action_queue::RaiseIdPast() {
  // The counter is only ever raised: with ids 3, 9 and 5 in the lists, a counter of 4 becomes 9
  // and one of 12 stays.
  for (const auto* list : {&main, &side, &look})
    for (const S_ai_action_ptr& a : *list)
      if (a && a->id > next_id_) next_id_ = a->id;
}

// ---- pushing ----

void C_action_queue::PushMain(S_ai_action_ptr action) {
  // The end of the vector is the top of the queue. A null action is ignored, here as in the other
  // pushes.
  if (action) main.push_back(std::move(action));
}

void C_action_queue::ReplaceAll(S_ai_action_ptr action) {
  // The ids are not reset, because the new action has already drawn its own; counting from 0 again
  // could give the same id to a later one. A null action leaves the queue empty.
  Clear(false);
  PushMain(std::move(action));
}

void C_action_queue::PushInterrupt(S_ai_action_ptr action) {
  if (!action) return;
  // With 7 on top and 9 coming in, the side and look entries of 7 at the end of their lists get
  // link 9, and 9 gets link 7. This has to be done before the push, which empties action and makes
  // it the new top. On an empty queue the action keeps the link it was made with.
  if (S_ai_action* top = Top()) {
    RelinkSide(top->id, action->id);
    RelinkLook(top->id, action->id);
    action->link = top->id;
  }
  PushMain(std::move(action));
}

void C_action_queue::PushLook(S_ai_action_ptr action) {
  if (action) look.push_back(std::move(action));
}

void C_action_queue::ReplaceLook(S_ai_action_ptr action) {
  // The list is emptied even when the new action is null, so a null serves to clear it.
  DropAll(look);
  PushLook(std::move(action));
}

void C_action_queue::PushSide(S_ai_action_ptr action) {
  if (action) side.push_back(std::move(action));
}

void C_action_queue::ReplaceSide(S_ai_action_ptr action) {
  DropAll(side);
  PushSide(std::move(action));
}

// ---- finding ----

S_ai_action* C_action_queue::Top() const { return main.empty() ? nullptr : main.back().get(); }

S_ai_action* C_action_queue::CurrentBase() const {
  // Goes from the top down and returns the newest action with link 0, passing over interrupts,
  // which carry the id of what they interrupted. With links 0, 0, 7 the middle one is returned;
  // null means there is none.
  for (size_t i = main.size(); i-- > 0;)
    if (main[i]->link == 0) return main[i].get();
  return nullptr;
}

bool C_action_queue::FindByType(int32_t type, S_ai_action** out, bool main_only) const {
  // The lists are searched in this order and each from its newest entry, so a match in main wins
  // over one in side or look, however new. Out may be null, and is left alone when nothing is
  // found.
  for (const auto* list : {&main, &side, &look}) {
    for (size_t i = list->size(); i-- > 0;) {
      if ((*list)[i]->type != type) continue;
      if (out) *out = (*list)[i].get();
      return true;
    }
    if (main_only) break;
  }
  return false;
}

S_ai_action* C_action_queue::FindMainByType(int32_t type) const {
  // Must start as null, since FindByType does not write it on a miss.
  S_ai_action* found = nullptr;
  FindByType(type, &found, true);
  return found;
}

bool C_action_queue::HasLookFor(const S_ai_action& action) const {
  for (const S_ai_action_ptr& a : look)
    if (a->AttachedTo(action.id)) return true;
  return false;
}

namespace {

void Relink(std::vector<S_ai_action_ptr>& list, uint32_t old_id, uint32_t new_id) {
  // Stops at the first entry from the end that has another owner: with owners 7, 5, 7, 7 and old
  // id 7 only the last two change. The owner is left as it is, so the same entries can be found
  // and linked anew by a later interrupt.
  for (size_t i = list.size(); i-- > 0 && list[i]->owner == old_id;) list[i]->link = new_id;
}

void MarkOwned(std::vector<S_ai_action_ptr>& list, uint32_t owner_id, uint32_t bits) {
  // Covers the same unbroken run at the end as Relink; bits are added and none are taken away.
  for (size_t i = list.size(); i-- > 0 && list[i]->owner == owner_id;) list[i]->flags |= bits;
}

}  // namespace

void C_action_queue::RelinkSide(uint32_t old_id, uint32_t new_id) { Relink(side, old_id, new_id); }
void C_action_queue::RelinkLook(uint32_t old_id, uint32_t new_id) { Relink(look, old_id, new_id); }

void C_action_queue::SetSideFlags(uint32_t owner_id, uint32_t bits) {
  MarkOwned(side, owner_id, bits);
  MarkOwned(look, owner_id, bits);
}

// ---- removing ----

void C_action_queue::DropLast(std::vector<S_ai_action_ptr>& list) {
  if (list.empty()) return;
  // While an action runs, the dropped one is kept in retired_ instead of being destroyed, so code
  // still working with it does not lose it underfoot. The pop then removes only the emptied
  // pointer.
  if (running_ > 0) retired_.push_back(std::move(list.back()));
  list.pop_back();
}

// Goes through DropLast one by one, so that entries cleared during a run are kept as well.
void C_action_queue::DropAll(std::vector<S_ai_action_ptr>& list) {
  while (!list.empty()) DropLast(list);
}

void C_action_queue::EndRun() {
  // Runs can be nested: going from 2 to 1 keeps the retired actions, going from 1 to 0 frees them.
  // A call with no run open changes nothing, and the count cannot fall below 0.
  if (running_ > 0 && --running_ == 0) retired_.clear();
}

void C_action_queue::PopMain() {
  if (main.empty()) return;
  // The id is copied first, since the owned entries are matched against it and the action is
  // dropped after them. Only the unbroken run at the end of each list goes; an owned entry beneath
  // another owner's stays.
  const uint32_t top_id = main.back()->id;
  // The entries at the end of the side lists that the main action owns go with it.
  for (auto* list : {&look, &side})
    while (!list->empty() && list->back()->owner == top_id) DropLast(*list);
  DropLast(main);
  // A delay's start time is its end time: the interrupted wait keeps it,
  // or it would end the moment it is back on top.
  for (S_ai_action_ptr& a : main)
    if (a->type != kActionDelay) a->start_time = 0;
}

void C_action_queue::PopSide() { DropLast(side); }

void C_action_queue::PopLook() { DropLast(look); }

void C_action_queue::Clear(bool reset_ids) {
  DropAll(main);
  DropAll(look);
  DropAll(side);
  // Done after the lists are emptied, so no queued action is left whose id a new one could repeat.
  if (reset_ids) next_id_ = 0;
}

void C_action_queue::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  for (auto* list : {&main, &side, &look}) {
    for (S_ai_action_ptr& a : *list) {
      if (!a->params) continue;
      if (C_ai_path* path = a->params->Path()) {
        bool cornered = false;
        // The corners are only looked at in this loop and cleared after it, because clearing
        // inside would pull the list from under the loop.
        for (const S_path_corner& c : path->corners) cornered = cornered || c.obstacle == actor;
        if (cornered) {
          // One corner at the actor voids the whole route, not just that corner. The index goes to
          // -1 to match the empty list, and the state is set to blocked. A path with no such
          // corner keeps its route.
          path->corners.clear();
          path->current_corner = -1;
          path->state = kPathBlocked;
        }
        // The path is told in either case, since it may hold the actor outside its corners; the
        // parameters follow with their own pointers.
        path->ForgetActor(actor);
      }
      a->params->ForgetActor(actor);
    }
  }
}
