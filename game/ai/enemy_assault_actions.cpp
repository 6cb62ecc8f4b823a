// The assault: the enemy hunts one target down. With a firearm it runs along
// a route toward the target and shoots whenever the target is seen, in range
// and in the line of fire; without one it closes in and strikes. A lost
// target is searched at its last known place, by its sounds and contacts,
// with a sector watch and the group's help, until the planner switches plans.
#include <cmath>

#include "game/ai/enemy_actions.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Each call refreshes what the enemy perceives of its target, then runs one step of a state
// machine whose phase is kept in words[1] of the action's parameters, so a phase set in one call
// acts in the next. The planning steps fill the path that the armed and unarmed steps follow. When
// sight is lost for longer than a grace time, control passes to steps that go to a contact, turn
// to a sound, look or watch, and these lead back to the armed step. The same parameters hold the
// last known place and direction in executor[0] and executor[1], the contact's time in clocks[1]
// and the start of a search stage in clocks[2].
constexpr uint32_t kAssaultReplanMs = 1500;
constexpr uint32_t kArmedGraceMs = 3000, kUnarmedGraceMs = 2000;
constexpr uint32_t kLookResetMs = 250, kCloseLookResetMs = 150;
constexpr uint32_t kWatchMs = 2000;
constexpr uint32_t kNoRouteEventMs = 4000;
constexpr float kAssaultSlowCar = 0.5f;
// Squared distances: 16 means 4 units and 25 means 5 units.
constexpr float kKickNear2 = 16.0f, kWreckNear2 = 25.0f;
// The kick-out the assault pushes: maximum distance² 100, door arrival² 0.3.
constexpr float kAssaultKickFar = 10.0f;
const float kAssaultKickDoor = std::sqrt(0.3f);
constexpr uint32_t kAssaultKickPlanner = 3;
constexpr uint32_t kStateForceFire = 0x10;
constexpr uint32_t kControlNoKick = 0x80000;
constexpr uint32_t kControlCarAim = 0x200000;
constexpr float kHeardNear2 = 64.0f, kHeardHeight = 1.4f;
constexpr float kSearchNear2 = 25.0f;
constexpr uint32_t kSearchSettleMs = 8000, kSearchGiveUpMs = 30000, kSearchNoPathMs = 5000;
constexpr uint32_t kLookPhaseMs = 2000;
// Values of words[1]. A zero word starts with planning; 5 has no step and would answer idle.
enum : uint32_t {
  kAssaultPlan = 0,
  kAssaultArmed = 1,
  kAssaultToLastKnown = 2,
  kAssaultPlanLastKnown = 3,
  kAssaultSounds = 4,
  kAssaultTurnToContact = 6,
  kAssaultLook = 7,
  kAssaultGiveUp = 8,
  kAssaultAway = 9,
  kAssaultWatch = 10,
  kAssaultUnarmed = 11,
};

// An idle path still passes, so code that follows one checks for kPathIdle afterwards.
bool AssaultPathValid(const S_ai_path_ptr& path) {
  return path && path->state != kPathBlocked && path->state != kPathStuck;
}

// The type tag is tested first because static_cast does no check of its own; null and other actors
// give null.
C_human* AssaultPerson(C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorEnemy) ? static_cast<C_human*>(a)
                                                                  : nullptr;
}

S_vector AssaultUnit(const S_vector& v) {
  S_vector u = v;
  // A vector of almost no length is returned as it is, so the result is not always a unit vector.
  if (u.LengthSquared() > 1e-12f) u.Normalize();
  return u;
}

// The signed difference keeps the test right when the millisecond clock wraps: with when
// 0xFFFFFF00 and now 0x64 it is 356, so the time has passed. It holds for times less than about 24
// days apart.
bool AssaultPast(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

}  // namespace

S_hunt* C_action_frame::OwnHunt() const {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? m->hunts.FindHuntById(enemy_.state.hunt_id) : nullptr;
}

int32_t C_action_frame::Assault() {
  auto* a = action_.Params<S_close_fight_params>();
  if (!a) return kActionResultIdle;
  C_actor* t = a->target;
  // Without a target the assault is done and leaves the queue.
  if (!t) return kActionResultDone;
  enemy_.executor.move_style = 0;
  if (CarFollowRule()) return kActionResultRunSideB;
  C_ai_senses& senses = enemy_.perception.senses;
  S_assault_senses s;
  s.seen = senses.IsSeen(t);
  // Sound and contact are asked for only when the target is out of sight; while it is seen, the
  // stored place and direction keep their older values.
  if (!s.seen) {
    s.heard = senses.IsHeard(t, 0, true);
    S_vector where, dir;
    uint32_t when = 0;
    if (senses.GetContact(t, &where, &dir, &when, nullptr)) {
      s.contact = true;
      a->executor[0] = where;
      a->executor[1] = dir;
      a->clocks[1] = when;
    }
  }
  bool hunted_elsewhere = false;
  if (HuntWantsOtherCar(t)) {
    hunted_elsewhere = true;
    // The enemy's own perception is wiped, so the steps below act as if the target were unnoticed.
    // The hunt's last known place takes over, provided its time is not 0.
    s.allowed = s.seen = s.heard = s.contact = false;
    if (S_hunt* hunt = OwnHunt()) {
      a->clocks[1] = hunt->known_pos_time;
      if (hunt->known_pos_time != 0) {
        s.contact = true;
        a->executor[0] = hunt->last_known_pos;
        a->executor[1] = hunt->last_known_dir;
      }
    }
  }
  if (s.seen && !hunted_elsewhere) enemy_.voice.Say(2, 20000, 10000, 5000, 0, 25, 0);
  if (enemy_.GetAimReadiness() > 0.98f) enemy_.voice.Say(4, 0, 0, 400, 0, 5, 2);
  switch (a->words[1]) {
    case kAssaultPlan: return AssaultPlan(*a);
    case kAssaultArmed: return AssaultArmed(*a, s);
    case kAssaultUnarmed: return AssaultUnarmed(*a, s);
    case kAssaultAway: return AssaultAway(*a);
    case kAssaultToLastKnown: return AssaultToLastKnown(*a, s);
    case kAssaultPlanLastKnown: {
      // True only when a blocked link was just remembered, in which case the new search is told to
      // honour the avoid list.
      const bool replan = DiscardPath(a->path);
      if (!PlanTo(a->path, a->executor[0], a->words[2], replan)) return AssaultWatch(*a);
      a->zeros[0] = 2;
      a->words[1] = kAssaultToLastKnown;
      return kActionResultRunSideB;
    }
    case kAssaultSounds: return AssaultSounds(*a, s);
    case kAssaultTurnToContact: {
      C_action_queue& q = enemy_.actions;
      // 0.05 is the cosine of about 87°, so a direction to the side or behind calls for a turn,
      // while one ahead is met with a strafe and a side look. The turn needs KeepMoving, or the
      // stop at the end of the step would follow it.
      if (Facing().Dot(a->executor[1]) < 0.05f) {
        enemy_.StartTurn();
        KeepMoving();
      } else {
        const uint32_t strafe = (static_cast<uint32_t>(RandomInt(256)) & 0x104u) | 0x22u;
        q.PushSide(q.NewStrafeAction(&enemy_, 500, strafe, 1.0f, action_.id));
        q.PushSide(q.NewSideLookAction(a->executor[1], 1, 500, action_.id));
      }
      a->words[1] = kAssaultLook;
      return kActionResultRunSideB;
    }
    case kAssaultLook:
      if (s.seen) {
        enemy_.voice.Say(0, 0, 0, 0, 500, 25, 2);
        a->words[1] = kAssaultArmed;
      } else if (s.heard) {
        a->words[1] = kAssaultArmed;
      } else {
        enemy_.voice.Say(8, 12000, 5000, 4000, 0, 50, 0);
        // The time counts from clocks[2], set before the turn began: with 50000 there, the watch
        // starts at 52000 if nothing is seen or heard.
        if (!AssaultPast(Now(), a->clocks[2] + kLookPhaseMs)) return kActionResultRunSideB;
        enemy_.ResetLook();
        return AssaultWatch(*a);
      }
      return kActionResultRunSideB;
    case kAssaultWatch: return AssaultWatching(*a, s);
    case kAssaultGiveUp:
      // AssaultPlan leads here when it finds no route and the kind is not 2.
      enemy_.ResetLook();
      enemy_.tactics.Boost(kTacticClose, -1.0f);
      enemy_.tactics.Restart();
      enemy_.voice.Say(9, 0, 0, 0, 0, 25, 2);
      return kActionResultDone;
    default: return kActionResultIdle;
  }
}

// The watch step: a sector watch over the target beside the assault.
int32_t C_action_frame::AssaultWatch(S_close_fight_params& a) {
  C_action_queue& q = enemy_.actions;
  S_ai_action* found = nullptr;
  // An existing sector watch is kept, so entering this step again does not stack a second one. The
  // new one carries the assault's id and so belongs to it.
  if (!q.FindByType(kActionLookAround, &found, false))
    q.PushSide(q.NewLookAroundAction(&enemy_, kWatchMs, {a.target}, action_.id));
  a.words[1] = kAssaultWatch;
  a.clocks[0] = Now();
  return kActionResultRunSideB;
}

void C_action_frame::AssaultResetLook(S_close_fight_params& a, uint32_t every_ms) {
  const uint32_t now = Now();
  // words[0] is the time of the last reset. Calls made in every frame therefore reset the look at
  // most once per interval.
  if (now - a.words[0] < every_ms) return;
  enemy_.ResetLook();
  a.words[0] = now;
}

// The target out of sight: go on within the grace after its last sighting,
// else search its contact or its sound, or watch. True when the run goes on.
bool C_action_frame::AssaultLostSight(S_close_fight_params& a, const S_assault_senses& s,
                                      uint32_t grace_ms, uint32_t look_ms, int32_t* answer) {
  // A false result means the caller must return the answer at once. A target missing from memory
  // has no last sighting to measure the grace from, so the enemy goes straight to the watch.
  const S_ai_memory_entry* e = enemy_.perception.memory.Find(a.target);
  if (!e) {
    enemy_.ResetLook();
    DiscardPath(a.path);
    *answer = AssaultWatch(a);
    return false;
  }
  const uint32_t now = Now();
  // Last seen at 20000 with the armed grace of 3000, the run goes on up to 22999 and the search
  // begins at 23000.
  if (!AssaultPast(now, e->last_seen + grace_ms)) return true;
  enemy_.ResetLook();
  enemy_.SetAiming(false);
  AssaultResetLook(a, look_ms);
  DiscardPath(a.path);
  // A contact is preferred to a sound. Both restart clocks[2], from which the search steps measure
  // their time limits.
  if (s.contact) {
    a.clocks[2] = now;
    a.words[1] = kAssaultToLastKnown;
  } else if (s.heard) {
    a.clocks[2] = now;
    a.words[1] = kAssaultSounds;
  } else {
    *answer = AssaultWatch(a);
    return false;
  }
  *answer = kActionResultRunSideB;
  return false;
}

// The target sits in a slow car that may be driven: pull it out.
bool C_action_frame::AssaultKickOut(C_actor* t) {
  C_action_queue& q = enemy_.actions;
  // The kick-out goes over the assault and the phase is left alone, so the assault later resumes
  // at the same step.
  q.PushInterrupt(q.NewKickDriverAction(t, kAssaultKickFar, kAssaultKickDoor, kAssaultKickPlanner, nullptr, 0));
  return true;
}

int32_t C_action_frame::AssaultArmed(S_close_fight_params& a, const S_assault_senses& s) {
  C_actor* t = a.target;
  uint32_t& phase = a.words[1];
  const uint32_t now = Now();
  const int32_t dt = static_cast<int32_t>(dt_);
  // Planning hands over to this step whether or not there is a firearm; an enemy without one is
  // passed on to the unarmed step here.
  if (!enemy_.IsArmed()) {
    phase = kAssaultUnarmed;
    return kActionResultRunSideB;
  }
  if (!s.allowed) {
    DiscardPath(a.path);
    phase = kAssaultToLastKnown;
    enemy_.ResetLook();
    return kActionResultRunSideB;
  }
  if (!s.seen) {
    int32_t answer = kActionResultRunSideB;
    // Within the grace the code goes on with the target's real position, although it is out of
    // sight.
    if (!AssaultLostSight(a, s, kArmedGraceMs, kLookResetMs, &answer)) return answer;
  }
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(t);
  S_vector d = tp - p;
  // Range and closeness are judged on the flat; height does not count.
  d.y = 0.0f;
  const float d2 = d.LengthSquared();
  bool force = false;
  C_human* th = AssaultPerson(t);
  C_car* their_car = th ? AsCar(th->car.vehicle) : nullptr;
  if (their_car && !InVehicle() && std::fabs(their_car->GetVehicle().GetSpeed()) < kAssaultSlowCar) {
    const bool drivable = their_car->IsUsable(kUsableStanding);
    if (d2 < kKickNear2 && drivable && !(enemy_.state.behaviour_flags & kControlNoKick)) {
      AssaultKickOut(t);
      return kActionResultRunSideB;
    }
    // A standing car that is not usable cannot be handled by a kick-out. Within 5 units the enemy
    // favours the range tactic, and force keeps it from walking on along its path.
    if (d2 < kWreckNear2 && !drivable) {
      enemy_.tactics.Boost(kTacticRange, 3.0f);
      force = true;
    }
  }
  C_action_queue& q = enemy_.actions;
  if (d2 < 1.0f) {
    S_ai_action* found = nullptr;
    // The target can stay within 1 unit for many frames, so a step-away or strafe already queued
    // is looked for first; otherwise side actions would pile up.
    if (!q.FindByType(kActionStepAway, &found, false) &&
        !q.FindByType(kActionStrafe, &found, false)) {
      if (RandomInt(4) == 3)
        q.PushSide(q.NewStepAwayAction(t, action_.id));
      else
        q.PushSide(q.NewStrafeAction(&enemy_, 1000, 64, 0.5f, action_.id));
    }
  }
  const float r = enemy_.GetWeaponRange();
  const float reach2 = r * r * enemy_.combat.range_factor;
  // Two limits around the reach: with range 10 and factor 1 the squared reach is 100, so the enemy
  // holds its ground below about 8.9 units (80) and may still aim and fire while closing in from
  // 11 units (120).
  bool in_range = reach2 * 0.8f > d2;
  const bool near = in_range || reach2 * 1.2f > d2;
  if (enemy_.state.state_flags & kStateForceFire) force = in_range = true;
  const bool line_of_fire = enemy_.HasLineOfFire(t, 1, 0);
  const S_vector aim_frame = a.aim_frame ? a.aim_frame->GetWorldPos() : tp;
  bool aim = true;
  // Seen, in range and with a clear line, the enemy only turns; in any other case it moves along
  // its path, or turns when it has no valid one.
  if (s.seen && line_of_fire && in_range) {
    if (enemy_.TurnTo(tp, dt, true, false)) KeepMoving();
  } else {
    if (AssaultPathValid(a.path) && !force) {
      enemy_.SetCrouch(false);
      const float f = a.distance;
      // The drift allowed before a new plan grows with distance: 5 units away the target may move
      // half of f, at 10 units f, and from 20 units on 2f. A far target thus causes fewer
      // searches.
      const float limit = std::fmin(0.01f * d2, 4.0f) * f * f;
      // clocks[0] lies 1500 ms after the last plan, so a moving target cannot cause a search in
      // every frame.
      if (AssaultPast(now, a.clocks[0]) && (tp - a.target_position).LengthSquared() > limit) {
        DiscardPath(a.path);
        phase = kAssaultPlan;
      } else {
        if (FollowPath(*a.path, true, !s.seen)) {
          // An idle path is dropped, and the missing path then sends the phase back to planning at
          // the end of this method.
          if (a.path && a.path->state == kPathIdle)
            DiscardPath(a.path);
          else
            KeepMoving();
        }
        AssaultResetLook(a, kLookResetMs);
      }
    } else if (enemy_.TurnTo(aim_frame, dt, true, false)) {
      KeepMoving();
    }
    // Beyond the outer limit the weapon is lowered and the aiming and firing below are skipped.
    if (!near) {
      enemy_.SetAiming(false);
      AssaultResetLook(a, kLookResetMs);
      aim = false;
    }
  }
  if (aim) {
    if (enemy_.IsFreeAhead()) enemy_.SetAiming(true);
    S_vector point = aim_frame;
    if (th && th->car.vehicle) {
      if ((enemy_.state.behaviour_flags & kControlCarAim) && their_car)
        point = CarAimPoint(*their_car);
      else
        point = AimPointOn(t);
    }
    // Only the time is marked, without a reset, which holds off the path step's next look reset
    // for 250 ms and leaves the aim alone.
    if (now - a.words[0] >= kLookResetMs) a.words[0] = now;
    // 0.707 is the cosine of 45°: a weapon model pointing further than that from the aim point
    // does not fire. With no model in hand the angle is not tested.
    if (line_of_fire && (!enemy_.weapon.weapon_model || WeaponDot(point) > 0.707f))
      Shoot(point, t);
  }
  if (!a.path) phase = kAssaultPlan;
  return kActionResultRunSideB;
}

int32_t C_action_frame::AssaultUnarmed(S_close_fight_params& a, const S_assault_senses& s) {
  C_actor* t = a.target;
  uint32_t& phase = a.words[1];
  const int32_t dt = static_cast<int32_t>(dt_);
  const bool force = (enemy_.state.state_flags & kStateForceFire) != 0;
  enemy_.FightStance();
  // The away step plans a route that leads off from the target instead of closing in.
  if (enemy_.GetAimReadiness() > 0.75f) {
    phase = kAssaultAway;
    return kActionResultRunSideB;
  }
  if (!s.seen) {
    // The grace is 2000 ms here, against 3000 ms for an armed enemy.
    int32_t answer = kActionResultRunSideB;
    if (!AssaultLostSight(a, s, kUnarmedGraceMs, kCloseLookResetMs, &answer)) return answer;
  }
  C_human* th = AssaultPerson(t);
  C_car* their_car = th ? AsCar(th->car.vehicle) : nullptr;
  if (s.seen && their_car && !InVehicle() &&
      std::fabs(their_car->GetVehicle().GetSpeed()) < kAssaultSlowCar &&
      their_car->IsUsable(kUsableStanding) && !(enemy_.state.behaviour_flags & kControlNoKick)) {
    AssaultKickOut(t);
    return kActionResultRunSideB;
  }
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(t);
  const S_vector d = tp - p;
  const float dist = d.Length();
  // The added 0.001 prevents a division by zero when both stand on the same spot; at distance 1 it
  // shortens the direction to only 0.999.
  const S_vector dir = d * (1.0f / (dist + 0.001f));
  enemy_.SetAiming(dist < 1.5f);
  const float c = dir.Dot(Facing());
  // Within 2 units the enemy closes in directly and leaves its path alone; further away it needs
  // the route below.
  if ((s.seen && dist < 2.0f) || force) {
    AssaultResetLook(a, kCloseLookResetMs);
    // -0.96 is the cosine of about 164°, so the target is almost directly behind.
    if (c < -0.96f) {
      enemy_.StartTurn();
      KeepMoving();
    }
    if (enemy_.TurnTo(tp, dt, true, false)) KeepMoving();
    if (!force) {
      // Distance picks the step: 1.7 takes the first branch, 1.2 the second, and at 0.9 the enemy
      // stands.
      if (dist > 1.5f) {
        enemy_.MoveForward(true);
        KeepMoving();
      } else if (dist > 1.0f) {
        enemy_.MoveForward(false);
        KeepMoving();
      } else {
        enemy_.Stop();
      }
    } else {
      enemy_.SetCrouch(true);
    }
    // The blow needs the target within about 10° of the facing (0.9848) and closer than 1.2.
    // Between 1.0 and 1.2 a forward step was ordered just above, and the Stop here comes after it.
    if (c > 0.9848f && dist < 1.2f) {
      enemy_.Stop();
      enemy_.SetCrouch(enemy_.move.crouched != 0);
      Shoot(tp + S_vector(0.0f, 1.5f, 0.0f), t);
    }
    return kActionResultRunSideB;
  }
  if (AssaultPathValid(a.path)) {
    enemy_.SetCrouch(false);
    // Unlike the armed step, this one has no minimum time between plans and no scaling with
    // distance.
    if ((tp - a.target_position).LengthSquared() > a.distance * a.distance) {
      DiscardPath(a.path);
      phase = kAssaultPlan;
    } else {
      if (FollowPath(*a.path, true, false) && a.path && a.path->state != kPathIdle) KeepMoving();
      AssaultResetLook(a, kLookResetMs);
    }
  } else {
    phase = kAssaultPlan;
  }
  return kActionResultRunSideB;
}

int32_t C_action_frame::AssaultPlan(S_close_fight_params& a) {
  C_actor* t = a.target;
  const uint32_t now = Now();
  const S_vector tp = ActionActorPosition(t);
  // Discarding comes before the search, so a link that blocked the old path is already in the
  // avoid list when the new route is sought.
  const bool replan = DiscardPath(a.path);
  if (PlanTo(a.path, tp, a.words[2], replan)) {
    a.zeros[0] = 2;
    // The steps that follow the path measure the target's drift from this place.
    a.target_position = tp;
    a.clocks[0] = now + kAssaultReplanMs;
    a.words[1] = kAssaultArmed;
    return kActionResultRunSideB;
  }
  // With no route to the target, fighting from a distance is made more attractive to the tactics.
  enemy_.tactics.Boost(kTacticRange, 10.0f);
  enemy_.TurnTo(tp, static_cast<int32_t>(dt_), true, false);
  if (enemy_.state.kind == 2) {
    // Only once the re-plan time has passed by 4 s (a time still ahead is
    // not a wrapped-round difference).
    if (static_cast<int32_t>(now - a.clocks[0]) >= static_cast<int32_t>(kNoRouteEventMs))
      enemy_.OnEvent(&enemy_, kAiEventNothingToDo);
    a.words[1] = kAssaultArmed;
  } else {
    a.words[1] = kAssaultGiveUp;
  }
  return kActionResultRunSideB;
}

// The second route: from the enemy's own place on away from the target.
int32_t C_action_frame::AssaultAway(S_close_fight_params& a) {
  C_actor* t = a.target;
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(t);
  const bool replan = DiscardPath(a.path);
  // The flee search is called directly, not through PlanTo, so the avoid list has to be lent and
  // taken back here as well.
  g_path_planner.blocked = &enemy_.obstacles.avoid;
  const bool found =
      g_path_planner.FindFleePath(tp, p, (tp - p).Length(), PlannerMask(a.words[2]), replan);
  g_path_planner.blocked = nullptr;
  if (found && TakePlannedPath(a.path)) {
    a.zeros[0] = 3;
    a.target_position = tp;
    a.clocks[0] = Now() + kAssaultReplanMs;
    a.words[1] = kAssaultArmed;
    return kActionResultRunSideB;
  }
  enemy_.TurnTo(tp, static_cast<int32_t>(dt_), true, false);
  enemy_.tactics.Boost(kTacticRange, 1.0f);
  // If no way out is found, the enemy turns to the target and keeps watch.
  return AssaultWatch(a);
}

// Searching, the enemy stands up; a target seen again is assaulted again.
bool C_action_frame::BackInSight(S_close_fight_params& a, const S_assault_senses& s) {
  enemy_.SetCrouch(false);
  if (!s.seen) return false;
  // This frame only changes the phase; clearing the stop bit spares the enemy a halt in between.
  KeepMoving();
  DiscardPath(a.path);
  a.words[1] = kAssaultArmed;
  return true;
}

int32_t C_action_frame::AssaultToLastKnown(S_close_fight_params& a, const S_assault_senses& s) {
  uint32_t& phase = a.words[1];
  const uint32_t now = Now();
  const S_vector p = Position();
  if (BackInSight(a, s)) return kActionResultRunSideB;
  // This applies while the hunt wants the target in another car. With clocks[2] at 10000 the enemy
  // gives way to the watch from 18000 if it is within 5 units of the place, and from 40000
  // wherever it is.
  if (!s.allowed &&
      (((a.executor[0] - p).LengthSquared() < kSearchNear2 && AssaultPast(now, a.clocks[2] + kSearchSettleMs)) ||
       AssaultPast(now, a.clocks[2] + kSearchGiveUpMs)))
    return AssaultWatch(a);
  enemy_.voice.Say(8, 12000, 5000, 4000, 0, 50, 0);
  if (AssaultPathValid(a.path)) {
    FollowPath(*a.path, true, false);
    // A path that has just become blocked or stuck also counts as going on; the validity test
    // above rejects it in the next call, and a new plan follows.
    if (a.path && a.path->state != kPathIdle) {
      KeepMoving();
      return kActionResultRunSideB;
    }
    // The place is reached, so its contact is used up; kept, it could send the enemy back to the
    // same spot. clocks[2] then starts the time of the look.
    enemy_.perception.senses.RemoveContact(a.target);
    phase = kAssaultTurnToContact;
    a.clocks[2] = now;
    return kActionResultRunSideB;
  }
  if (s.allowed && AssaultPerson(a.target)) {
    std::unique_ptr<S_ai_contact> trail = enemy_.FindVisibleTrailContact(a.target);
    // Only a trail point newer than the contact already held is worth a new route.
    if (trail && trail->time > a.clocks[1]) {
      enemy_.OnEvent(a.target, kAiEventContact, std::move(trail));
      DiscardPath(a.path);
      phase = kAssaultPlanLastKnown;
      a.clocks[2] = now;
      return kActionResultRunSideB;
    }
  }
  // A failed path that still exists goes on to planning, which discards it; the 5 s limit applies
  // when there is no path at all.
  if (!a.path && AssaultPast(now, a.clocks[2] + kSearchNoPathMs)) return AssaultWatch(a);
  phase = kAssaultPlanLastKnown;
  return kActionResultRunSideB;
}

int32_t C_action_frame::AssaultSounds(S_close_fight_params& a, const S_assault_senses& s) {
  uint32_t& phase = a.words[1];
  const uint32_t now = Now();
  const S_vector p = Position();
  if (BackInSight(a, s)) return kActionResultRunSideB;
  C_ai_senses& senses = enemy_.perception.senses;
  S_vector where;
  if (senses.GetHeard(a.target, 2, &where, nullptr)) {
    a.executor[0] = where;
    const S_vector to = where - p;
    // The height test keeps out sounds from another floor: one 6 units away and 3 above has a
    // squared distance of 45, below 64, but fails the limit of 1.4, so the enemy only turns
    // towards it.
    if (to.LengthSquared() < kHeardNear2 && std::fabs(to.y) < kHeardHeight) {
      auto record = std::make_unique<S_ai_contact>();
      record->position = where;
      record->direction = AssaultUnit(to);
      record->time = now;
      record->human = AssaultPerson(a.target);
      enemy_.OnEvent(nullptr, kAiEventContact, std::move(record));
      phase = kAssaultArmed;
      return kActionResultRunSideB;
    }
    // The turn and the look that follow are timed from here and use the direction stored next.
    a.clocks[2] = now;
    a.executor[1] = AssaultUnit(to);
    phase = kAssaultTurnToContact;
    return kActionResultRunSideB;
  }
  if (senses.GetHeard(a.target, 1, &where, nullptr)) {
    a.executor[0] = where;
    a.clocks[2] = now;
    a.executor[1] = AssaultUnit(where - p);
    phase = kAssaultTurnToContact;
  } else {
    // Nothing was heard, so the armed step decides afresh between contact, sound and watch.
    phase = kAssaultArmed;
  }
  return kActionResultRunSideB;
}

int32_t C_action_frame::AssaultWatching(S_close_fight_params& a, const S_assault_senses& s) {
  const bool perceived = s.seen || s.heard || s.contact;
  if (enemy_.state.kind == 2) {
    enemy_.tactics.Boost(kTacticClose, 3.0f);
    // For kind 2 a perception counts only while the hunt allows the target. The sector watch is
    // asked to finish, as the assault itself goes on and would otherwise keep it.
    if (perceived && s.allowed) {
      enemy_.actions.SetSideFlags(action_.id, kActionRequestFinish);
      a.words[1] = kAssaultArmed;
      return kActionResultRunSideB;
    }
  } else if (perceived) {
    enemy_.voice.Say(0, 0, 0, 500, 0, 25, 66);
    a.words[1] = kAssaultArmed;
    return kActionResultRunSideB;
  }
  // A kind 2 enemy gets this far with a contact only when the target is not allowed, and it does
  // not report then. Other kinds get here having perceived nothing.
  if (enemy_.state.kind != 2 || (s.allowed && !s.contact)) {
    C_mission* m = g_game ? g_game->GetMission() : nullptr;
    // Group id 0 means the enemy belongs to no group.
    if (m && enemy_.state.group_id != 0)
      if (S_ai_group* group = m->ai_groups.FindGroup(enemy_.state.group_id))
        group->ReportContact(&enemy_, a.target);
  }
  enemy_.voice.Say(8, 12000, 5000, 2000, 0, 50, 0);
  return kActionResultRunSideB;
}
