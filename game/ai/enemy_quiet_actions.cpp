// The quiet actions of an enemy: watching or turning toward an actor, side
// looks and glances, the watch toward where threats came from, waiting (also
// in a panic pose), holding while a word is set, doors, and walking to a
// phone to call the police on a suspect.
#include <algorithm>

#include "game/ai/enemy_actions.h"
#include "game/ai/hunt_manager.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_path.h"
#include "game/objects/door.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// WatchActor holds the head still for this long after the action starts.
constexpr uint32_t kWatchSettleMs = 500;
constexpr float kWatchHeadHeight = 1.5f;
// Both limits count from the action's start: with a start of 10000 the door may be shut from 12000
// up to 15000.
constexpr uint32_t kCloseDoorFromMs = 2000;
constexpr uint32_t kCloseDoorUntilMs = 5000;
constexpr uint32_t kStimulusFreshMs = 2000;
constexpr int32_t kStimulusShot = 2;
// Added to the wait's word while its pose runs, so poses 0 to 2 become 3 to 5.
constexpr uint32_t kPoseStarted = 3;
constexpr float kSectorPresentWeight = 0.6f;
constexpr uint32_t kPhoneCheckMs = 5000;
// Of the 8000 ms of a call, the report is due once fewer than 5000 remain and the hang-up once
// fewer than 3000 remain, so just past 3 and 5 seconds in.
constexpr uint32_t kDialMs = 8000;
constexpr uint32_t kReportBeforeMs = 5000;
constexpr uint32_t kHangUpBeforeMs = 3000;
constexpr const char* kDialAnim = "TelVytoceni.Y3D";

// The height goes before the scaling, so a vector straight up or down comes back as zero and is
// not divided by its zero length.
S_vector FlatUnit(S_vector v) {
  v.y = 0.0f;
  if (v.LengthSquared() > 0.0f) v.Normalize();
  return v;
}

C_mission* QuietMission() { return g_game ? g_game->GetMission() : nullptr; }

// A phone's place: its frame, else its city object.
bool PhonePosition(const S_alarm_or_phone& phone, S_vector& out) {
  if (phone.frame) {
    out = phone.frame->GetWorldPos();
    return true;
  }
  if (phone.object) {
    out = phone.object->pos;
    return true;
  }
  // out stays as the caller left it when the phone has neither.
  return false;
}

// A shot heard less than two seconds ago.
bool HasFreshStimulus(const C_enemy& enemy, uint32_t now, uint32_t ms) {
  // The subtraction is unsigned, so a slot stamped later than now gets a huge age and does not
  // count as fresh.
  for (const S_ai_heard_slot& n : enemy.perception.senses.heard)
    if (n.kind == kStimulusShot && now - n.time < ms) return true;
  return false;
}

// The call orders the suspect to give up: the police arm his escape
// countdown.
void StartArrest(C_actor* suspect) {
  if (C_mission* mission = QuietMission()) mission->police.StartArrest(suspect);
}

}  // namespace

// The target point is worked out anew on each pass, so the look follows an actor who moves. The
// action reports Done only when its actor is null.
int32_t C_action_frame::WatchActor() {
  auto* w = action_.Params<S_watch_actor_params>();
  if (!w) return kActionResultIdle;
  if (!w->actor) return kActionResultDone;
  if (Now() < action_.start_time + kWatchSettleMs) return kActionResultRunSideB;
  return LookAtPoint(ActionActorPosition(w->actor) + S_vector(0.0f, kWatchHeadHeight, 0.0f))
             ? kActionResultRunAll
             : kActionResultRunSideB;
}

// TurnTo gives true while turning is still to be done. A finished turn gives RunAll and not Done,
// so the enemy turns again when the actor moves on.
int32_t C_action_frame::TurnToActor() {
  auto* f = action_.Params<S_face_params>();
  if (!f) return kActionResultIdle;
  if (!f->actor) return kActionResultDone;
  if (enemy_.TurnTo(ActionActorPosition(f->actor), static_cast<int32_t>(dt_), true, true)) {
    KeepMoving();
    return kActionResultRunSideB;
  }
  return kActionResultRunAll;
}

// Ends once the door stands open. A closed or closing door gets the order to open; while it swings
// the action gives no further order and waits for the state to change.
int32_t C_action_frame::OpenDoor() {
  auto* d = action_.Params<S_door_params>();
  if (!d) return kActionResultIdle;
  KeepMoving();
  C_door* door = AsDoor(d->door);
  if (!door || door->GetState() == kDoorOpen) return kActionResultDone;
  switch (door->GetState()) {
    case kDoorOpening: return kActionResultRunAll;
    case kDoorClosed:
    case kDoorClosing: door->Open(2, &enemy_, 1, 1); return kActionResultRunSideB;
    default: return kActionResultIdle;
  }
}

// Waits out the first limit, then weighs distance and door state on each pass until it gives up or
// the door is on its way shut.
int32_t C_action_frame::CloseDoor() {
  auto* d = action_.Params<S_door_params>();
  if (!d) return kActionResultIdle;
  KeepMoving();
  C_door* door = AsDoor(d->door);
  if (!door) return kActionResultDone;
  const uint32_t now = Now();
  if (now < action_.start_time + kCloseDoorFromMs) return kActionResultRunAll;
  if (now > action_.start_time + kCloseDoorUntilMs) return kActionResultDone;
  // The distances are squared: beyond 3 units the door is given up, and within about 1.41 the
  // enemy still stands too near it, so the action waits for him to move away until the time limit
  // ends it.
  const float d2 = (ActionActorPosition(door) - Position()).LengthSquared();
  if (d2 > 9.0f) return kActionResultDone;
  if (d2 < 2.0f) return kActionResultRunAll;
  switch (door->GetState()) {
    case kDoorOpening: return kActionResultRunAll;
    case kDoorClosed:
    case kDoorClosing: return kActionResultDone;
    // Gives the order to shut; a later pass that sees the door closing or closed ends the action.
    default: door->Open(3, &enemy_, 1, 1); return kActionResultRunSideB;
  }
}

// executor is the step: 0 turns the look aside, 1 brings it back. start_time is first the moment
// to begin and then the moment to end.
int32_t C_action_frame::SideLook() {
  auto* s = action_.Params<S_side_look_params>();
  if (!s) return kActionResultIdle;
  // The look is reset before ending, or the head would stay turned after the action is gone.
  if (action_.flags & kActionRequestFinish) {
    enemy_.ResetLook();
    return kActionResultDone;
  }
  const uint32_t now = Now();
  if (now <= action_.start_time) return kActionResultRunSideB;
  if (s->executor == 0) {
    LookAlong(s->direction);
    s->executor = 1;
    // With word_b 2000 at time 10000, the look is reset on the first pass after 12000.
    action_.start_time = now + s->word_b;
    return kActionResultRunSideB;
  }
  if (s->executor == 1) {
    enemy_.ResetLook();
    return kActionResultDone;
  }
  return kActionResultIdle;
}

// executor walks through the steps: 0 turns the body toward look, 1 sends the look along reversed,
// 2 resets the look, and 3 turns the body to the direction opposite to reversed before the action
// ends.
int32_t C_action_frame::GlanceBack() {
  auto* g = action_.Params<S_shoulder_look_params>();
  if (!g) return kActionResultIdle;
  if (action_.flags & kActionRequestFinish) {
    enemy_.ResetLook();
    return kActionResultDone;
  }
  const uint32_t now = Now();
  if (now <= action_.start_time) return kActionResultRunAll;
  const int32_t dt = static_cast<int32_t>(dt_);
  switch (g->executor) {
    case 0:
      if (enemy_.TurnTo(NeckPosition() + g->look, dt, true, false))
        KeepMoving();
      else
        g->executor = 1;
      return kActionResultRunSideB;
    case 1:
      LookAlong(g->reversed);
      g->executor = 2;
      // Moving start_time ahead makes the check at the top hold back step 2 until the look has
      // lasted g->time ms.
      action_.start_time = now + g->time;
      return kActionResultRunSideB;
    case 2:
      enemy_.ResetLook();
      g->executor = 3;
      return kActionResultRunSideB;
    default:
      if (enemy_.TurnTo(NeckPosition() - g->reversed, dt, true, false)) {
        KeepMoving();
        return kActionResultRunSideB;
      }
      return kActionResultDone;
  }
}

// There is no time limit: the hold lasts until something else clears the word.
int32_t C_action_frame::HoldWhileSet() {
  auto* h = action_.Params<S_hold_while_set_params>();
  if (!h) return kActionResultIdle;
  return h->word != 0 ? kActionResultIdle : kActionResultDone;
}

int32_t C_action_frame::IdleGlances() {
  auto* g = action_.Params<S_idle_glances_params>();
  if (!g) return kActionResultIdle;
  // Returns before the clock is touched, so time spent in a vehicle counts toward the next glance.
  if (InVehicle()) return kActionResultRunSideB;
  const uint32_t now = Now();
  // The chance grows with the time since the last glance. With random_range 10000 and 2500 ms
  // gone, a quarter of the draws fall below; from 10000 ms on a glance is certain, and at 0 ms
  // none can come.
  if (static_cast<uint32_t>(RandomInt(static_cast<int>(g->random_range))) <
      now - action_.start_time) {
    C_action_queue& q = enemy_.actions;
    const S_vector f = Facing();
    switch (RandomInt(3)) {
      case 0: {
        // The side is drawn from a range of one: always the left.
        const bool side = RandomInt(1) != 0;
        q.PushLook(q.NewShoulderLookAction(f, 2000, side, action_.id));
        break;
      }
      case 1: q.PushLook(q.NewSideLookAction(CrossWithUp(f), 1, 2000, action_.id)); break;
      default:
        q.PushLook(q.NewSideLookAction(VecNegate(CrossWithUp(f)), 1, 2000, action_.id));
        break;
    }
    action_.start_time = now;
  }
  return kActionResultRunAll;
}

// start_time is the end of the wait here, and a fresh shot prolongs the wait beyond it. In a
// vehicle the wait neither poses nor ends.
int32_t C_action_frame::Wait() {
  auto* w = action_.Params<S_delay_params>();
  if (!w) return kActionResultIdle;
  KeepMoving();
  if (InVehicle()) return kActionResultRunSideB;
  const uint32_t now = Now();
  if (now < action_.start_time || HasFreshStimulus(enemy_, now, kStimulusFreshMs)) {
    // Word 1 starts pose 1 and becomes 4. If the enemy is found standing later, the word drops
    // back to 1 and the next pass starts the pose again.
    if (w->word < kPoseStarted) {
      enemy_.executor.move_style = 3;
      enemy_.StartPanicPose(static_cast<int32_t>(w->word));
      w->word += kPoseStarted;
    } else if (enemy_.move.move_state == kMoveStanding) {
      w->word -= kPoseStarted;
    }
    // The pose keeps the person busy: the wait runs on through it, so that
    // it can end the pose.
    flags_ |= kActionDriverForce;
    flags_ &= ~kActionDriverForceSeen;
    return kActionResultRunSideB;
  }
  // A word of 3 or more means a pose is still running, and it must be stopped before the action
  // goes.
  if (w->word >= kPoseStarted) enemy_.StopPanicPose();
  enemy_.executor.move_style = 0;
  return kActionResultDone;
}

// phase 0 sorts a newly chosen direction, 1 turns just the look, 3 turns the whole body and 4
// rests. Weights and the next choice are handled at the bottom, which an unfinished turn does not
// reach.
int32_t C_action_frame::WatchSectors() {
  auto* w = action_.Params<S_look_around_params>();
  if (!w) return kActionResultIdle;
  if (action_.flags & kActionRequestFinish) {
    enemy_.ResetLook();
    return kActionResultDone;
  }
  if (InVehicle()) return kActionResultRunSideB;
  uint32_t& phase = w->four;
  const S_vector facing = Facing();
  switch (phase) {
    case 0:
      enemy_.ResetLook();
      // For unit vectors 0.7 is the cosine of about 45 degrees: a direction within that cone needs
      // only the look, anything wider a turn of the body, begun by StartTurn when it lies behind.
      if (w->facing_dot > 0.7f) {
        phase = 1;
        break;
      }
      if (w->facing_dot < -0.7f) enemy_.StartTurn();
      phase = 3;
      return kActionResultRunSideB;
    case 1:
    case 2:
      LookAlong(w->look_direction);
      phase = 4;
      return kActionResultRunSideB;
    case 3:
      if (enemy_.TurnTo(NeckPosition() + w->look_direction * 10.0f, static_cast<int32_t>(dt_), true,
                        false)) {
        KeepMoving();
        return kActionResultRunSideB;
      }
      phase = 4;
      break;
    default: break;
  }
  const S_vector p = Position();
  // The weights belong to directions seen from the centre, so they are set up afresh once the
  // enemy is more than half a unit away from it.
  if (FlatDistance2(p, w->look.centre) > 0.25f) w->look.Init(p);
  for (C_actor* a : w->actors) {
    if (!a) continue;
    S_vector heard;
    // An actor can add two weights: one toward the place the contact reports, scaled by the
    // relation, and a fixed one toward where he stands now.
    if (Contact(a, &heard, nullptr))
      w->look.SetWeight(FlatUnit(heard - p), enemy_.RelationWeight(a), true);
    w->look.SetWeight(FlatUnit(ActionActorPosition(a) - p), kSectorPresentWeight, true);
  }
  w->look.Update(p, facing);
  const uint32_t now = Now();
  if (now > w->next_step) {
    S_vector direction;
    const int32_t sector = w->look.ChooseDirection(&direction);
    const int32_t period = static_cast<int32_t>(w->word);
    // With a word of 3000 the next choice comes 3000 to 5999 ms from now.
    w->next_step = now + static_cast<uint32_t>(RandomInt(period) + period);
    // The same sector again leaves phase alone, so the enemy goes on looking without a new turn.
    if (sector != w->octant) {
      phase = 0;
      direction.y = 0.0f;
      w->look_direction = direction;
      w->octant = sector;
      w->facing_dot = facing.Dot(direction);
    }
  }
  return kActionResultRunSideB;
}

// The phases run 0 walk to stand, 2 step up to second, 1 turn to the phone, 3 dial, 4 wait, 5
// report, 6 hang up, then 0 again to walk back to stand. Leaving the standing state during the
// call leads back to 2 and a new dial.
int32_t C_action_frame::PhonePolice() {
  auto* c = action_.Params<S_phone_call_params>();
  if (!c) return kActionResultIdle;
  const uint32_t now = Now();
  // Past this check end_time is not below now, so the unsigned differences end_time - now further
  // down cannot wrap.
  if (now > c->end_time) return kActionResultDone;
  uint32_t& next_check = c->zero_a;
  uint32_t& phase = c->zero_b;
  int32_t& index = c->telephone;
  C_action_queue& q = enemy_.actions;
  C_mission* mission = QuietMission();

  // The index may stop fitting when the alarm list changes, so it is checked against the phone's
  // place every 5 seconds. After hanging up it is -1 and the check is off.
  if (now > next_check && index >= 0) {
    next_check = now + kPhoneCheckMs;
    const auto near_point = [&](int32_t i) {
      S_vector at;
      return mission && i >= 0 && static_cast<size_t>(i) < mission->alarms.size() &&
             PhonePosition(mission->alarms[static_cast<size_t>(i)], at) &&
             FlatDistance2(at, c->second) <= 1.0f;
    };
    if (!near_point(index)) {
      const int32_t count = mission ? static_cast<int32_t>(mission->alarms.size()) : 0;
      int32_t found = -1;
      // Searches downward from the old index, which finds a phone that moved to a lower place in
      // the list but not one that moved higher. An empty list starts at -1 and finds nothing.
      for (int32_t i = std::min(index, count - 1); i >= 0 && found < 0; --i)
        if (near_point(i)) found = i;
      if (found < 0) return kActionResultDone;
      index = found;
    }
  }
  const S_vector p = Position();
  const int32_t dt = static_cast<int32_t>(dt_);
  switch (phase) {
    case 0: {
      if (c->path && c->path->stuck_counter >= 31) {
        // One sidestep at a time: a second is not pushed while one is queued.
        if (!q.FindByType(kActionSidestep, nullptr, false))
          q.PushSide(q.NewSidestepAction(&enemy_, 0, action_.id));
        return kActionResultRunSideB;
      }
      // Within 0.3 units of stand. A negative index means this was the walk back after the call,
      // and the action is over.
      if (FlatDistance2(p, c->stand) < 0.09f) {
        DiscardPath(c->path);
        phase = 2;
        return index < 0 ? kActionResultDone : kActionResultRunSideB;
      }
      if (c->path && c->path->state != kPathBlocked && c->path->state != kPathStuck) {
        FollowPath(*c->path, true, true);
        if (c->path->state != kPathIdle && c->path->state != kPathStuck) {
          KeepMoving();
          return kActionResultRunSideB;
        }
      }
      // Reached with no usable path, or when following it has just ended or got stuck; a new one
      // is planned from here.
      DiscardPath(c->path);
      if (!PlanTo(c->path, c->stand, c->mode, true)) return kActionResultDone;
      KeepMoving();
      return kActionResultRunSideB;
    }
    case 1:
      // Pushed more than half a unit off the spot, the enemy steps up to it again before turning.
      if (FlatDistance2(p, c->second) > 0.25f) {
        phase = 2;
      } else if (enemy_.TurnTo(p + (c->second - c->stand), dt, true, false)) {
        KeepMoving();
      } else {
        DiscardPath(c->path);
        phase = 3;
      }
      return kActionResultRunSideB;
    case 2:
      if (c->path && c->path->stuck_counter >= 11) return kActionResultDone;
      // The spot must be met within 0.1 units, much closer than stand.
      if (FlatDistance2(p, c->second) < 0.01f) {
        phase = 1;
        enemy_.Stop();
        return kActionResultRunSideB;
      }
      if (!c->path || c->path->state == kPathBlocked || c->path->state == kPathStuck ||
          c->path->state == kPathIdle) {
        DiscardPath(c->path);
        if (!PlanTo(c->path, c->second, c->mode, true)) return kActionResultDone;
      }
      FollowPath(*c->path, false, false);
      KeepMoving();
      return kActionResultRunSideB;
    case 3:
      // Replaces the deadline of the whole action with the end of the call. Dialling at 100000
      // gives 108000, a report after 103000 and a hang-up after 105000.
      c->end_time = now + kDialMs;
      phase = 4;
      DiscardPath(c->path);
      enemy_.Stop();
      enemy_.PlayAnim(kDialAnim, 1, 0);
      KeepMoving();
      return kActionResultRunSideB;
    case 4:
      if (enemy_.move.move_state != kMoveStanding) {
        phase = 2;
        return kActionResultRunSideB;
      }
      if (c->end_time - now < kReportBeforeMs) phase = 5;
      KeepMoving();
      return kActionResultRunSideB;
    case 5:
      if (enemy_.move.move_state == kMoveStanding) {
        // The suspect is the target of the hunt this enemy belongs to, or the player when he is in
        // no hunt.
        S_hunt* hunt = mission ? mission->hunts.FindHuntOfMember(&enemy_) : nullptr;
        C_actor* suspect = hunt ? hunt->target : (mission ? mission->GetPlayer() : nullptr);
        StartArrest(suspect);
        phase = 6;
      } else {
        phase = 2;
      }
      return kActionResultRunSideB;
    default:
      if (enemy_.move.move_state != kMoveStanding || c->end_time - now < kHangUpBeforeMs) {
        // Sends the enemy back to stand with no phone. end_time still runs, so after a full call
        // he has under 3 seconds for the walk before the action ends.
        phase = 0;
        index = -1;
      } else {
        KeepMoving();
      }
      return kActionResultRunSideB;
  }
}
