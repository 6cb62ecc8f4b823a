// The actions with which an enemy moves about: walking to a point, following
// an actor, waiting, fleeing, closing in, stepping away, strafing, jumping,
// strolling round a home point, and the two short evasive steps.
#include <cmath>

#include "game/ai/enemy_actions.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/path_planner.h"
#include "platform/y3d_frame.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kThreeQuarterPi = 2.3561945f;
constexpr uint32_t kMoveWaitMs = 2000;
constexpr uint32_t kFollowWaitMs = 2500;
constexpr float kMoveHeightSlack = 2.0f;
constexpr float kNoEndPoint = 666666.0f;
constexpr uint32_t kRecentContactMs = 5000;
constexpr uint32_t kFleeReplanMs = 5000;
constexpr uint32_t kFleeRetryMs = 2000;
constexpr uint32_t kFleeRestMs = 3000;
constexpr uint32_t kFleeHideMs = 10000;
constexpr uint32_t kCloserReplanMs = 5000;
constexpr uint32_t kCloserRetryMs = 2000;
constexpr float kCloserTargetMoved2 = 4.0f;
constexpr uint32_t kStepAwayMs = 1800;
// The collision classes the evasive steps and strafes test against.
constexpr uint32_t kStepObjectMask = 0x240402;
constexpr uint32_t kJumpObjectMask = 2;
constexpr uint32_t kDodgeTable[8] = {2, 6, 3, 5, 1, 7, 0, 4};
constexpr int32_t kStrollPauseMs = 2000;
constexpr uint32_t kNoRecord = 666;

bool IsPerson(const C_actor* a) { return a->type == kActorPlayer || a->type == kActorEnemy; }

// A finished path (kPathIdle) still counts as valid here. Callers rely on that: they follow the
// path first and read the idle state afterwards to learn that the walk has ended.
bool PathValid(const S_ai_path_ptr& path) {
  return path && path->state != kPathBlocked && path->state != kPathStuck;
}

}  // namespace

// ---- walking to a point ----

int32_t C_action_frame::Move() {
  // The first tick has no start_time and so plans a route even if the enemy already stands at the
  // goal. Later ticks follow the path while it is valid, and a blocked or stuck one is discarded
  // and planned again. Inside a vehicle the enemy first gets out through an interrupt action.
  auto* m = action_.Params<S_move_params>();
  if (!m) return kActionResultIdle;
  C_action_queue& q = enemy_.actions;
  if (InVehicle()) {
    q.PushInterrupt(q.NewUseCarAction(enemy_.car.vehicle, 0));
    return kActionResultRunSideB;
  }
  const S_vector p = Position();
  const bool run = (m->options & 1u) != 0;
  // The end rule shared by following and planning.
  const auto follow = [&]() {
    enemy_.SetCrouch(false);
    if (!FollowPath(*m->path, run, true)) return kActionResultRunSideB;
    if (!m->path) return kActionResultRunSideB;
    if (m->path->state == kPathIdle) return kActionResultDone;
    KeepMoving();
    return kActionResultRunSideB;
  };
  if (action_.start_time != 0 && PathValid(m->path)) {
    // Option 2 ends the walk inside the radius instead of at the last path point. Height
    // differences under 2 are ignored: with radius 1, a goal 0.5 away and 1.5 higher gives 0.25 <
    // 1 and is reached, while one 2.5 higher gives 6.5 and is not.
    if (m->options & 2u) {
      S_vector d = m->position - p;
      if (d.y > -kMoveHeightSlack && d.y < kMoveHeightSlack) d.y = 0.0f;
      if (d.LengthSquared() < m->radius * m->radius) return kActionResultDone;
    }
    return follow();
  }
  const bool replan = DiscardPath(m->path);
  const uint16_t mask = PlannerMask(m->planner_flags);
  // The planner is one global object, so the enemy's avoid list is lent to it for this search
  // only. It must be taken back on every outcome, or the next search, perhaps for someone else,
  // would still route around this enemy's obstacles.
  g_path_planner.blocked = &enemy_.obstacles.avoid;
  bool found = false;
  if (m->planner_mode == 1) {
    S_passage_choice passage;
    found = g_path_planner.FindPathByClusters(p, m->position, mask, &passage, replan);
  } else if (m->planner_mode == 2) {
    // Away from the point: the route is turned into a path like any other.
    found = g_path_planner.FindFleePath(m->position, p, m->radius, mask, replan);
  } else {
    found = g_path_planner.FindPath(p, m->position, mask, replan);
  }
  g_path_planner.blocked = nullptr;
  if (!found || !TakePlannedPath(m->path)) return WaitOver(kMoveWaitMs);
  // Set only once a path was taken over. A nonzero start_time together with a valid path is what
  // lets the next tick skip the planning.
  action_.start_time = Now();
  return follow();
}

// ---- following an actor ----

int32_t C_action_frame::Follow() {
  // The option bits steer the whole method: 1 copies a person's crouching, 2 follows the actor
  // into and out of vehicles, 4 ends the action on arrival, 8 makes it run at any distance, and
  // 0x10, read only together with 2, ends it once both share a vehicle. Without bit 4 an arrived
  // enemy stays in the action and sets off again when the actor moves away.
  auto* f = action_.Params<S_follow_params>();
  if (!f) return kActionResultIdle;
  C_actor* actor = f->actor;
  // The actor left the mission (its pointer was forgotten) or died.
  if (!actor || !actor->alive) return kActionResultDone;
  C_action_queue& q = enemy_.actions;
  const S_vector t = ActionActorPosition(actor);
  const S_vector p = Position();
  const float d = f->distance;
  const bool finish_on_arrival = (f->options & 4u) != 0;
  C_human* person = IsPerson(actor) ? AsHuman(actor) : nullptr;

  if (f->options & 2u) {
    if (finish_on_arrival && (t - p).LengthSquared() < d * d) return kActionResultDone;
    C_actor* theirs = person ? person->car.vehicle : nullptr;
    C_actor* mine = enemy_.car.vehicle;
    // Two null vehicles are equal too, so with bit 0x10 the action also ends here when the person
    // and the enemy are both on foot.
    if (person && (f->options & 0x10u) && theirs == mine) return kActionResultDone;
    C_mission* mission = g_game ? g_game->GetMission() : nullptr;
    C_ai_car_trips* trips = mission ? &mission->car_trips : nullptr;
    const bool waiting = trips && trips->IsRiderWaiting(&enemy_);
    // On foot while the actor drives: board its car when its trip has room.
    if (!mine && AsCar(theirs) && trips && !waiting && trips->AllRidersFit(actor)) {
      const bool within = finish_on_arrival;
      q.PushInterrupt(q.NewBoardAction(actor, f->planner_flags, within ? 9u : 1u, within ? d : 0.0f,
                                       nullptr, 0));
      return kActionResultRunSideB;
    }
    // A waiting passenger, or one in another vehicle, gets out.
    if (mine && (waiting || (mine != theirs && !(trips && trips->KeepsInCar(&enemy_))))) {
      KeepMoving();
      q.PushInterrupt(q.NewUseCarAction(mine, 0));
      return kActionResultRunSideB;
    }
    // Riding in the same vehicle already is following, so no path is planned and the action stays
    // open until the actor gets out or the vehicles differ.
    if (mine && mine == theirs) {
      KeepMoving();
      return kActionResultRunSideB;
    }
  }
  if ((f->options & 1u) && person) {
    // The posture is copied on about one tick in 16, so the enemy crouches and rises a little
    // after the person it follows instead of in step with it.
    if (RandomInt(16) == 6) enemy_.SetCrouch(person->move.crouched != 0);
  } else {
    enemy_.SetCrouch(false);
  }
  if (InVehicle()) {
    KeepMoving();
    return kActionResultRunAll;
  }
  const auto arrived = [&]() {
    return finish_on_arrival ? kActionResultDone : kActionResultRunAll;
  };
  const auto end_rule = [&]() {
    if (f->path && f->path->state != kPathIdle) {
      KeepMoving();
      return kActionResultRunSideB;
    }
    return arrived();
  };
  const float d2 = (t - p).LengthSquared();
  if (PathValid(f->path)) {
    // It runs beyond about 1.73 times the wanted distance, as the squares are compared: with d = 2
    // the limit is 12, so it walks at 3 metres (9) and runs at 4 (16).
    const bool run = d2 > 3.0f * d * d || (f->options & 8u);
    const bool seen = Sees(actor);
    // Being near enough counts only if the actor is seen. With d = 10 and the actor hidden behind
    // a wall 5 metres off, the enemy walks on until it sees the actor or comes within 2 metres.
    // Below 0.6 metres it stops in either case.
    if ((d2 < d * d && seen) || (d2 < 4.0f && !seen) || d2 < 0.36f) return arrived();
    // The far-off starting value matters if the path supplies no last point: the end then lies
    // away from the actor and the path is planned anew.
    S_vector end(kNoEndPoint, kNoEndPoint, kNoEndPoint);
    f->path->GetLastPoint(end);
    // The route is kept while its end lies within the wanted distance of the actor, so small
    // movements of the actor cost no new search.
    if ((end - t).LengthSquared() > d * d) {
      DiscardPath(f->path);
      if (!PlanTo(f->path, t, f->planner_flags, false)) return WaitOver(kFollowWaitMs);
      action_.start_time = Now();
    }
    if (!FollowPath(*f->path, run, true)) return kActionResultRunSideB;
    return end_rule();
  }
  DiscardPath(f->path);
  // Without a path the limit is 0.3 wider and sight is not asked for: with d = 2 the enemy sets
  // off only from 2.3 metres on, which spares a search for every small step of the actor.
  if (d2 < (d + 0.3f) * (d + 0.3f)) return arrived();
  if (!PlanTo(f->path, t, f->planner_flags, true)) return WaitOver(kFollowWaitMs);
  action_.start_time = Now();
  return end_rule();
}

// ---- waiting until a time ----

int32_t C_action_frame::WaitUntil() {
  auto* w = action_.Params<S_wait_params>();
  if (!w) return kActionResultIdle;
  // word_a is a point in mission time, not a duration. The action ends on the tick whose time
  // equals it: with 5000, it still waits at 4999 and is done at 5000.
  return Now() < w->word_a ? kActionResultRunAll : kActionResultDone;
}

// ---- fleeing ----

int32_t C_action_frame::RunAway() {
  // Without a path the enemy stands and watches until a threat it sees or hears comes within the
  // distance; it then startles, plans a flight route and runs along it. With a path it runs on,
  // planning again when the threat is close or the route is blocked or stuck. Bit 8 of word makes
  // the action end instead of staying on guard.
  auto* r = action_.Params<S_run_away_params>();
  if (!r) return kActionResultIdle;
  // Ending must go through here, since the ticks below set the move style to 3 and it would
  // otherwise outlast the flight.
  const auto finish = [&]() {
    enemy_.executor.move_style = 0;
    return kActionResultDone;
  };
  C_actor* threat = r->actor;
  if (!threat) return finish();
  // A reference into the action's parameters, so the time adds up over the ticks. It is set back
  // to 0 only when a random glance is made.
  uint32_t& elapsed = r->executor[1];
  elapsed += dt_;
  if (CarFollowRule()) return kActionResultRunSideB;
  if (InVehicle()) {
    KeepMoving();
    return kActionResultRunSideB;
  }
  enemy_.SetCrouch(false);
  enemy_.executor.move_style = 3;
  const uint32_t now = Now();
  const S_vector p = Position();
  const S_vector tp = ActionActorPosition(threat);
  const bool aware = Sees(threat) || Hears(threat);
  uint32_t contact_time = 0;
  const bool recent =
      Contact(threat, nullptr, &contact_time) && now - contact_time < kRecentContactMs;
  const bool closer = (tp - p).LengthSquared() < r->distance * r->distance;
  const bool finish_out_of_range = (r->word & 8u) != 0;
  C_action_queue& q = enemy_.actions;

  bool plan = false;
  uint32_t plan_wait = kFleeReplanMs;
  if (PathValid(r->path)) {
    // Stuck, it waits a while, unless its program overrides the panic.
    if (r->path->stuck_counter > 10 && !enemy_.FindReactionOverride(kEnemyPanic)) {
      q.PushMain(q.NewDelayAction(6000u + static_cast<uint32_t>(RandomInt(4000)),
                                  static_cast<uint32_t>(RandomInt(3)), 0));
      return kActionResultRunSideB;
    }
    if (aware && !closer && finish_out_of_range) return finish();
    // In this method start_time is the earliest moment for the next plan, not the start of the
    // action: 5 seconds after an ordinary plan, 2 seconds after one that replaced a blocked or
    // stuck path.
    if (aware && closer && now > action_.start_time) plan = true;
  } else if (!r->path) {
    if (!(aware && closer)) return EndLooking();
    // With a contact less than 5 seconds old the enemy does not run yet but keeps its eyes moving:
    // one look over the shoulder first, then random glances.
    if (recent) {
      if (finish_out_of_range) return finish();
      if (list_kind_ != 0) return kActionResultRunAll;
      const S_vector facing = Facing();
      if (action_.result != kActionResultRunAll) {
        q.ReplaceLook(q.NewShoulderLookAction(facing, 4000, RandomInt(2) == 1, action_.id));
        return kActionResultRunAll;
      }
      // The chance of a glance grows with the time since the last one: with time = 10000 and 2500
      // ms elapsed it is one in four on this tick. The low bits of word note which glance was
      // made, 0 for the shoulder and 1 or 2 for the sides, and bit 8 is carried over untouched.
      if (!q.HasLookFor(action_) &&
          static_cast<uint32_t>(RandomInt(static_cast<int>(r->time))) < elapsed) {
        switch (RandomInt(3)) {
          case 0:
            q.PushLook(q.NewShoulderLookAction(facing, 3000, true, action_.id));
            r->word = r->word & 8u;
            break;
          case 1:
            q.PushLook(q.NewSideLookAction(CrossUp(facing) + facing * 0.1f, 1, 2000, action_.id));
            r->word = (r->word & 8u) | 1u;
            break;
          default:
            q.PushLook(q.NewSideLookAction(VecNegate(CrossUp(facing)) + facing * 0.1f, 1, 2000,
                                           action_.id));
            r->word = (r->word & 8u) | 2u;
            break;
        }
        elapsed = 0;
      }
      return kActionResultRunAll;
    }
    // The startle fits the last glance: a side glance picks style 0 or 1, otherwise the sign of
    // the dot product tells a threat in front (2) from one behind (3). The low bits are cleared
    // afterwards, so a glance is used for one startle only.
    switch (r->word & 7u) {
      case 0:
      case 4: {
        S_vector to = tp - p;
        to.y = 0.0f;
        if (to.LengthSquared() > 0.0f) to.Normalize();
        enemy_.PanicStartle(to.Dot(Facing()) > 0.0f ? 2 : 3);
        break;
      }
      case 1: enemy_.PanicStartle(0); break;
      case 2: enemy_.PanicStartle(1); break;
      default: break;
    }
    r->word &= 8u;
    plan = true;
  } else {
    DiscardPath(r->path);
    plan = true;
    plan_wait = kFleeRetryMs;
  }
  if (plan) {
    r->path.reset();
    g_path_planner.blocked = &enemy_.obstacles.avoid;
    const bool found =
        g_path_planner.FindFleePath(tp, p, r->distance, PlannerMask(r->planner_flags), true) &&
        TakePlannedPath(r->path);
    g_path_planner.blocked = nullptr;
    bool hide = !found;
    if (found) {
      action_.start_time = now + plan_wait;
      // An avoid entry whose link is kNoRecord is matched by its node alone. If the new route
      // begins at such a node, the enemy gets a 10 second delay just as when no route was found.
      const int32_t first = r->path->points.empty() ? -1 : r->path->points.front().node;
      for (const S_blocked_link& b : enemy_.obstacles.avoid)
        if (b.link == kNoRecord && static_cast<int32_t>(b.node_a) == first) hide = true;
    }
    if (hide) q.PushMain(q.NewDelayAction(kFleeHideMs, static_cast<uint32_t>(RandomInt(3)), 0));
  }
  if (r->path) {
    enemy_.ResetLook();
    if (RandomInt(300) == 111) enemy_.EndPanicRun();
    FollowPath(*r->path, true, true);
    if (r->path->state == kPathIdle) {
      r->path.reset();
      action_.start_time = now + kFleeRestMs;
    }
    KeepMoving();
  }
  return EndLooking();
}

// ---- closing in ----

int32_t C_action_frame::RunCloser() {
  // Arrival is tested before anything else, against near2, which is a squared distance. Option 2
  // then ends the action; without it the path is dropped and the enemy stands until the target
  // moves off. As in fleeing, start_time holds the earliest moment for the next plan.
  auto* c = action_.Params<S_run_closer_params>();
  if (!c) return kActionResultIdle;
  C_actor* target = c->actor;
  if (!target) return kActionResultDone;
  const uint32_t now = Now();
  const S_vector t = ActionActorPosition(target);
  const S_vector p = Position();
  if ((t - p).LengthSquared() < c->near2) {
    if (c->options & 2u) return kActionResultDone;
    DiscardPath(c->path);
    return kActionResultRunAll;
  }
  // Success also records where the target stood, which later decides whether the route is out of
  // date. Failure leaves no path but sets the wait, so a target that can't be reached does not
  // cause a search on every tick.
  const auto plan = [&](bool replan, uint32_t fail_wait) {
    c->path.reset();
    g_path_planner.blocked = &enemy_.obstacles.avoid;
    const uint16_t mask = PlannerMask(c->planner_flags);
    const bool found =
        IsPerson(target)
            ? g_path_planner.FindPathToHuman(p, t, &enemy_, AsHuman(target), c->near2, mask, replan)
            : g_path_planner.FindApproachPath(p, t, c->near2, mask, replan);
    g_path_planner.blocked = nullptr;
    if (found && TakePlannedPath(c->path)) {
      action_.start_time = now + kCloserReplanMs;
      c->position = t;
    } else {
      action_.start_time = now + fail_wait;
    }
  };
  // A blocked path is planned again at once and, should that fail, retried after 2 seconds. A
  // stuck one falls to the next branch and has to wait for start_time.
  if (c->path && c->path->state == kPathBlocked) {
    DiscardPath(c->path);
    plan(true, kCloserRetryMs);
  } else if (!PathValid(c->path)) {
    DiscardPath(c->path);
    // A failed plan is tried again once its wait is over.
    if (action_.start_time == 0 || now > action_.start_time) plan(false, kCloserReplanMs);
  } else if (now > action_.start_time && (t - c->position).LengthSquared() > kCloserTargetMoved2) {
    plan(false, kCloserReplanMs);
  }
  if (c->path) {
    if (!FollowPath(*c->path, (c->options & 1u) != 0, false)) return kActionResultRunSideB;
    // The route has ended but the target is still not near enough. The path is dropped and the
    // next plan waits 3 seconds, as the branch for a missing path checks start_time.
    if (c->path->state == kPathIdle) {
      c->path.reset();
      action_.start_time = now + 3000;
    } else {
      KeepMoving();
    }
  }
  return EndLooking();
}

// ---- stepping one metre away ----

int32_t C_action_frame::StepAway() {
  // word is the state: 0 means that no direction is chosen yet, 1 to 4 are the chosen step, and 5
  // or more ends the action. The direction is picked on the first tick and kept for the whole
  // step.
  auto* s = action_.Params<S_step_away_params>();
  if (!s) return kActionResultIdle;
  if (s->word >= 5) return kActionResultDone;
  if (s->word == 0) {
    if (!s->actor) return kActionResultDone;
    action_.start_time = Now();
    s->position = Position();
    const S_vector f = Facing();
    S_vector2 facing(f), away(s->position - ActionActorPosition(s->actor));
    Vec2Normalize(facing);
    Vec2Normalize(away);
    const float a = AngleBetween2D(facing, away);
    // Facing turned a quarter about the vertical axis: f = (0, 0, 1) gives right = (1, 0, 0).
    const S_vector right(f.z, 0.0f, -f.x);
    const S_vector dirs[5] = {S_vector(0, 0, 0), f, VecNegate(f), right, VecNegate(right)};
    enum : uint32_t { kForward = 1, kBack = 2, kRight = 3, kLeft = 4 };
    // Tries the steps in the order given and keeps the first whose test line, one metre above the
    // feet, hits nothing. Another enemy standing in the way is sent event 8, even if a later
    // direction turns out free. With no collision world the first step is taken untested.
    const auto try_group = [&](std::initializer_list<uint32_t> group) {
      const S_vector from = s->position + S_vector(0.0f, 1.0f, 0.0f);
      C_collision_world* world = CollWorld();
      for (uint32_t step : group) {
        void* hit =
            world ? CollTestLineGrid(world, &from, &dirs[step], nullptr, nullptr, 0, 0) : nullptr;
        if (!hit) {
          s->word = step;
          return true;
        }
        if (CollHitIsVolume(hit))
          if (C_enemy* other = AsEnemy(static_cast<S_coll_volume*>(hit)->owner))
            if (other != &enemy_) other->OnEvent(&enemy_, 8);
      }
      return false;
    };
    bool chosen = false;
    // A small angle means that facing and "away" agree, so the actor is behind: the sides are
    // tried first, then forward. Beyond 135 degrees it is in front, and back replaces forward.
    // With the actor at the side, or when the first group is blocked, forward and back come first
    // and the sign of the angle picks the one side still tried.
    if (std::fabs(a) < kQuarterPi)
      chosen = try_group({kRight, kLeft, kForward});
    else if (std::fabs(a) > kThreeQuarterPi)
      chosen = try_group({kRight, kLeft, kBack});
    if (!chosen)
      chosen =
          a < 0.0f ? try_group({kForward, kBack, kLeft}) : try_group({kForward, kBack, kRight});
    if (!chosen) return kActionResultDone;
  }
  switch (s->word) {
    case 1: enemy_.MoveForward(false); break;
    case 2: enemy_.MoveBack(); break;
    case 3: enemy_.StrafeRight(false); break;
    default: enemy_.StrafeLeft(false); break;
  }
  // The step is measured from the position stored when it was chosen. An enemy held up on the way
  // gives up after 1800 ms and has to be stopped explicitly.
  if ((Position() - s->position).LengthSquared() > 1.0f) return kActionResultDone;
  if (action_.start_time == 0 || Now() <= action_.start_time + kStepAwayMs) {
    KeepMoving();
    return kActionResultRunSideB;
  }
  enemy_.Stop();
  return kActionResultDone;
}

// ---- strafing ----

int32_t C_action_frame::Strafe() {
  // Bits of word: 1 ends after a distance, 2 runs, 4 crouches, 8 and 0x10 go left and right, 0x20
  // and 0x40 forward and back, 0x80 looks out for obstacles, and 0x100 stands up again at the end.
  // The time limit holds whether or not the distance bit is set.
  auto* s = action_.Params<S_strafe_params>();
  if (!s) return kActionResultIdle;
  const uint32_t w = s->word;
  const auto finish = [&]() {
    if (w & 0x100u) enemy_.SetCrouch(false);
    return kActionResultDone;
  };
  const S_vector p = Position();
  if ((w & 1u) && (p - s->position).LengthSquared() > s->dist2) return finish();
  const uint32_t now = Now();
  if (now > action_.start_time + s->time) return finish();
  // s->start holds the time of the next probe, so the collision test runs about once a second.
  // Only one direction is probed, the first set in the order left, right, forward, back, although
  // the moves below are applied for each bit that is set.
  if ((w & 0x80u) && now > s->start) {
    s->start = now + 1000;
    const S_vector f = Facing();
    S_vector probe(0.0f, 0.0f, 0.0f);
    if (w & 0x8u)
      probe = CrossWithUp(f) * 0.6f;
    else if (w & 0x10u)
      probe = CrossUp(f) * 0.6f;
    else if (w & 0x20u)
      probe = f * 0.6f;
    else if (w & 0x40u)
      probe = VecNegate(f * 0.6f);
    if (probe.LengthSquared() > 0.0f &&
        Blocked(p + S_vector(0.0f, 0.5f, 0.0f), probe, 0.3f, kStepObjectMask))
      return finish();
  }
  const bool run = (w & 2u) != 0;
  if (w & 0x4u) enemy_.SetCrouch(true);
  if (w & 0x8u) enemy_.StrafeLeft(run);
  if (w & 0x10u) enemy_.StrafeRight(run);
  if (w & 0x20u) enemy_.MoveForward(run);
  if (w & 0x40u) enemy_.MoveBack();
  KeepMoving();
  return kActionResultRunSideB;
}

// ---- jumping ----

int32_t C_action_frame::Jump() {
  // The low bits choose the jump, and the first one set wins: 1 left, 2 right, 4 forward, none of
  // them a climb. Bit 8 tests for an obstacle first, 0x10 stands up afterwards, and 0x80 is the
  // method's own mark that the jump was started.
  auto* j = action_.Params<S_jump_params>();
  if (!j) return kActionResultIdle;
  uint32_t& w = j->word;
  if (w & 0x80u) {
    if (w & 0x10u) enemy_.SetCrouch(false);
    if (enemy_.IsReady()) return kActionResultDone;
  }
  const S_vector p = Position() + S_vector(0.0f, 0.5f, 0.0f);
  const S_vector f = Facing();
  // Also used when the probe finds the way blocked: no jump is made, but the mark is set, so the
  // action ends as soon as the enemy is ready instead of testing forever.
  const auto started = [&]() {
    w |= 0x80u;
    KeepMoving();
    return kActionResultRunSideB;
  };
  const auto jump = [&]() {
    enemy_.SetAnimState(0.0f, 1, 0);
    enemy_.Jump();
    return started();
  };
  const bool test = (w & 0x8u) != 0;
  if (w & 0x1u) {
    enemy_.SetCrouch(true);
    if (test && Blocked(p, CrossWithUp(f) * 1.25f, 0.2f, kJumpObjectMask)) return started();
    enemy_.StrafeLeft(false);
    return jump();
  }
  if (w & 0x2u) {
    enemy_.SetCrouch(true);
    if (test && Blocked(p, CrossUp(f) * 1.2f, 0.25f, kJumpObjectMask)) return started();
    enemy_.StrafeRight(false);
    return jump();
  }
  if (w & 0x4u) {
    enemy_.SetCrouch(false);
    if (test && Blocked(p, f, 0.25f, kJumpObjectMask)) return started();
    enemy_.MoveForward(true);
    return jump();
  }
  enemy_.TryClimb();
  return started();
}

// ---- strolling round a home point ----

int32_t C_action_frame::Stroll() {
  // A small state machine kept in the action's words: phase 0 picks a spot and plans, 1 walks
  // there, 3 plans the way home, 2 walks it, and 4 pauses. Failed plans lead to a pause too, so
  // they are not repeated on every tick.
  auto* h = action_.Params<S_hold_params>();
  if (!h) return kActionResultIdle;
  if (action_.flags & kActionRequestFinish) {
    enemy_.ResetLook();
    enemy_.SetAiming(false);
    return kActionResultDone;
  }
  uint32_t& pause_end = h->words[0];
  uint32_t& phase = h->words[1];
  const uint32_t argument = h->words[2];
  uint32_t& glance_timer = h->words[3];
  uint32_t& rare_timer = h->words[4];
  const uint32_t now = Now();
  const S_vector p = Position();
  const auto pause = [&]() {
    // The pause lasts from 2000 to 3999 ms. The glance timers restart with it, or a new pause
    // would begin with the high glance chance of the last one.
    pause_end = now + static_cast<uint32_t>(kStrollPauseMs + RandomInt(kStrollPauseMs));
    glance_timer = rare_timer = 0;
    phase = 4;
  };
  C_action_queue& q = enemy_.actions;
  switch (phase) {
    case 0: {
      DiscardPath(h->path);
      S_spot_query query;
      query.origin = p;
      query.second_point = h->position;
      query.direction = Facing();
      query.radius = 2.0f;
      query.second_radius = h->dist2;
      query.best_score = -66666.0f;
      query.best_node = -1;
      g_path_planner.blocked = &enemy_.obstacles.avoid;
      const bool found = g_path_planner.FindSpotPath(query, PlannerMask(argument), 7, false);
      g_path_planner.blocked = nullptr;
      if (found && TakePlannedPath(h->path))
        phase = 1;
      else
        pause();
      break;
    }
    case 1:
      if (!PathValid(h->path)) {
        phase = 0;
        break;
      }
      enemy_.SetCrouch(false);
      FollowPath(*h->path, false, true);
      if (h->path->state == kPathIdle) {
        pause();
        h->path.reset();
      } else {
        KeepMoving();
      }
      break;
    case 2:
      if (!PathValid(h->path)) {
        phase = 3;
        break;
      }
      FollowPath(*h->path, false, false);
      // Home again: a pause before the next stroll.
      if (h->path->state == kPathIdle) {
        pause();
        h->path.reset();
      } else {
        KeepMoving();
      }
      break;
    case 3:
      DiscardPath(h->path);
      if (PlanTo(h->path, h->position_again, argument, true))
        phase = 2;
      else
        pause();
      break;
    case 4:
      if (now < pause_end) {
        glance_timer += dt_;
        rare_timer += dt_;
        // The longer the enemy has stood without a glance, the likelier one becomes: after 1000 ms
        // the chance is one in ten per tick.
        if (static_cast<uint32_t>(RandomInt(10000)) < glance_timer) {
          const S_vector f = Facing();
          if (static_cast<uint32_t>(RandomInt(16000)) == rare_timer) {
            q.ReplaceSide(q.NewShoulderLookAction(f, 2000, true, action_.id));
            rare_timer = 0;
          }
          const S_vector side = RandomInt(2) ? CrossUp(f) : CrossWithUp(f);
          q.ReplaceSide(q.NewSideLookAction(side, 1, 1000, action_.id));
          glance_timer = 0;
        }
      } else {
        // No path is left after a pause, so phase 1 finds none valid and goes on to phase 0, which
        // picks the next spot one tick later.
        phase = 1;
      }
      break;
    default: break;
  }
  return kActionResultRunSideB;
}

// ---- the two short evasive steps ----

int32_t C_action_frame::StepAside() {
  // The first tick looks for a free direction and stores it; the following ticks repeat that step
  // until the time in until has passed or the stepper dies. If all eight directions are blocked,
  // the action ends without a step.
  auto* s = action_.Params<S_sidestep_params>();
  if (!s) return kActionResultIdle;
  // No actor: the enemy steps itself (the path follower's get-free step).
  C_human* stepper = s->actor ? AsHuman(s->actor) : &enemy_;
  if (!stepper || !stepper->alive || Now() > s->until) return kActionResultDone;
  // Bit 0x10 marks that a direction was chosen. It is needed because direction 0, straight ahead,
  // is a valid choice: it is stored as 0x10 and so differs from an untouched word of 0.
  if (s->word & 0x10u) {
    StepInDirection(*stepper, s->word & 0xFu);
    if (stepper->type == kActorEnemy) KeepMoving();
    return kActionResultRunSideB;
  }
  S_vector d = stepper->GetFrame() ? stepper->GetFrame()->GetWorldDir() : stepper->dir;
  d.y = 0.0f;
  if (d.LengthSquared() > 0.0f) d.Normalize();
  const S_vector from = ActionActorPosition(stepper) + S_vector(0.0f, 0.6f, 0.0f);
  // Straight ahead is tried first, then each further eighth of a turn, so i = 2 is a quarter turn
  // from the facing. The stored i must keep this meaning, as StepInDirection is given the same
  // number.
  for (uint32_t i = 0; i < 8; ++i) {
    if (!Blocked(from, d * 0.7f, 0.3f, kStepObjectMask)) {
      s->word = i | 0x10u;
      // The player steps by the AI: its controls wait meanwhile, and the
      // groups give them back 800 ms later.
      if (stepper->type == kActorPlayer) {
        static_cast<C_player*>(stepper)->LockControls(true);
        if (C_mission* mission = g_game ? g_game->GetMission() : nullptr)
          mission->ai_groups.controls_unlock_time = Now() + 800;
      }
      return kActionResultRunSideB;
    }
    RotateYFlat(d, -kQuarterPi);
  }
  return kActionResultDone;
}

// Works like StepAside, but for the enemy itself, and the order in which directions are tried
// depends on where the line of fire points relative to its facing.
int32_t C_action_frame::Dodge() {
  auto* l = action_.Params<S_leave_fire_line_params>();
  if (!l) return kActionResultIdle;
  KeepMoving();
  if (Now() > l->until) return kActionResultDone;
  if (l->word & 0x10u) {
    StepInDirection(enemy_, l->word & 0xFu);
    return kActionResultRunSideB;
  }
  const S_vector f = Facing();
  S_vector2 facing(f), danger(l->line.direction);
  // The angle in eighths of a turn, cut towards zero: 100 degrees gives 2.2 and so k = 2, and -50
  // degrees gives -1.1 and so k = -1.
  const int32_t k = static_cast<int32_t>(AngleBetween2D(facing, danger) * (4.0f / kPi));
  const S_vector from = Position() + S_vector(0.0f, 0.6f, 0.0f);
  for (int32_t i = 0; i < 8; ++i) {
    // The double remainder keeps the index within 0 to 7 for a negative sum too. With k = 0, the
    // line running along the facing, the first two codes are 2 and 6, a quarter turn to either
    // side; with k = 2 the index is 6 and the code 0, so the enemy first tries straight ahead.
    const uint32_t code = kDodgeTable[static_cast<uint32_t>(((8 - k + i) % 8 + 8) % 8)];
    S_vector d = f;
    RotateYFlat(d, static_cast<float>(code) * -kQuarterPi);
    if (!Blocked(from, d * 0.8f, 0.3f, kStepObjectMask)) {
      l->word = code | 0x10u;
      return kActionResultRunSideB;
    }
  }
  return kActionResultDone;
}
