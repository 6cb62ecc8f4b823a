// The enemy dialect's commands that queue an action: each starts its action
// once (step word 1), hands the lead to the action step and then waits as
// DialectWaitStep says. Arguments that are not usable go to the wait step
// without an action, unless the command moves on at once.
#include "game/ai/ai_car_trips.h"
#include "game/ai/enemy_dialect_steps.h"
#include "game/ai/enemy_keywords.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

C_mission* DialectActionMission() { return g_game ? g_game->GetMission() : nullptr; }

constexpr uint32_t kMoveRun = 1;
constexpr uint32_t kMoveWithinRadius = 2;
constexpr float kNodeRadius = 0.4f;
// Bit of FOLLOW's flag word that is handled here and removed before the flags reach the action.
constexpr uint32_t kFollowNoNext = 0x80000000u;
// Bit of FOLLOW's flag word that asks for a car trip to the frame in the third word; unlike the
// bit above it is passed on to the action.
constexpr uint32_t kFollowToTarget = 0x40000000u;
constexpr uint32_t kFireFromCarEitherSide = 2;
constexpr uint32_t kFireFlags = 4;
constexpr uint32_t kFollowKeepsDistance = 8;
constexpr uint32_t kRunAwayMs = 5000;
constexpr uint32_t kBackLookMs = 2000;
constexpr uint32_t kDialectPhoneMs = 40000;
constexpr uint32_t kDialectPhoneMode = 3;
constexpr uint16_t kKickPlanner = 3;

// The position of the walk-graph node of the id, false for none.
bool DialectNodePosition(int32_t id, S_vector* out) {
  // Ids outside 0 to 65535 are refused before the cast, which would otherwise wrap them onto
  // another node. The output is left alone on false.
  const C_walk_graph* graph = DialectWalkGraph();
  if (!graph || id < 0 || id > 0xFFFF) return false;
  const int32_t node = graph->GetNodeById(static_cast<uint16_t>(id));
  if (node < 0) return false;
  *out = graph->GetNodes()[node].Position();
  return true;
}

// Shared by the move commands. With stand_up the enemy leaves its crouch and lowers its aim first;
// MOVE_TO_FRAME and BOX_GOTO keep the stance as it is. The move joins the main lane without
// replacing the queue.
E_dialect_end DialectMoveTo(C_enemy& e, const S_vector& at, int32_t plan, uint32_t options,
                            float radius, bool stand_up) {
  if (stand_up) {
    e.SetCrouch(false);
    e.SetAiming(false);
  }
  return DialectStartAction(
      e, e.actions.NewMoveAction(at, plan, kDialectPlanner, options, radius, nullptr, 0), false);
}

// The node id is either the literal or the value of a float variable. A bad variable or an unknown
// node moves on at once, with nothing queued.
E_dialect_end DialectMove(C_enemy& e, const S_enemy_args& b) {
  float id = b.f[0];
  if (b.var != -1) {
    if (!e.IsFltIndex(b.var)) return E_dialect_end::kMoveOn;
    id = e.GetFlt(b.var);
  }
  S_vector at;
  if (!DialectNodePosition(ScriptFloatToInt(id), &at)) return E_dialect_end::kMoveOn;
  return DialectMoveTo(e, at, 0, b.flag ? kMoveRun : 0, 0.0f, true);
}

// Starts the follow once, with a look action tied to it and a car trip joined to the actor's. With
// kFollowNoNext the command does not end by itself: after the handler stops, the word returns to 0
// and the command stays, so the next step starts the follow again if the actor exists. Execute
// leaves it through kEnemyFollowSkip.
E_dialect_end DialectFollow(C_enemy& e, const S_enemy_args& b) {
  const uint32_t flags = static_cast<uint32_t>(b.w[1]);
  uint32_t& control = e.state.behaviour_flags;
  C_actor* a = DialectActor(e, b.w[0]);
  if (e.body_pose.move_words[0] != 1 && a) {
    e.SetAiming(false);
    S_ai_action_ptr follow =
        e.actions.NewFollowAction(a, b.f[0], kDialectPlanner, flags & ~kFollowNoNext, nullptr, 0);
    // The look action needs the follow's id, so it is made before the follow is moved into the
    // queue.
    S_ai_action_ptr turn = e.actions.NewFaceAction(a, follow->id);
    e.actions.PushMain(std::move(follow));
    e.actions.PushLook(std::move(turn));
    C_mission* mission = DialectActionMission();
    Y3D_frame* target = DialectFrame(e, b.w[2]);
    // If the flag is set but the frame does not exist, the plain trip is joined instead.
    if (mission && (flags & kFollowToTarget) && target)
      mission->car_trips.JoinTripToPoint(&e, a, target->GetWorldPos());
    else if (mission)
      mission->car_trips.JoinTrip(&e, a);
    e.SetState(kEnemyScript, 1, 0);
    e.body_pose.move_words[0] = 1;
    control |= kEnemyHandler800;
    if (flags & kFollowNoNext) control |= kEnemyFollowHolds;
  }
  // Asked right after the start as well as on later steps, so a handler that is already running is
  // waited for in the same step.
  if (control & kEnemyHandlerRunning) return DialectWaitStep(e);
  e.body_pose.move_words[0] = 0;
  return (flags & kFollowNoNext) ? E_dialect_end::kStay : E_dialect_end::kMoveOn;
}

// In a car the enemy just fires. On foot four actions work together: a follow that keeps the
// distance leads, and facing, firing and dodging cars carry its id.
E_dialect_end DialectFire(C_enemy& e, const S_enemy_args& b) {
  C_actor* target = DialectActor(e, b.w[0]);
  if (e.body_pose.move_words[0] == 1 || !target) return DialectWaitStep(e);
  e.FightStance();
  // A negative distance asks for the enemy's own fight distance; 0 is a real value and is used as
  // given.
  const float distance = b.f[0] >= 0.0f ? b.f[0] : e.GetFightDistance();
  // The flags are 4, or 6 when NAPRDELIVAUTE has set kEnemyCarFire.
  uint32_t fire = kFireFlags;
  if (e.state.behaviour_flags & kEnemyCarFire) fire |= kFireFromCarEitherSide;
  C_action_queue& q = e.actions;
  if (e.GetCar()) {
    q.ReplaceAll(q.NewFireAction(target, -1.0f, fire, 0));
  } else {
    S_ai_action_ptr follow =
        q.NewFollowAction(target, distance, kDialectPlanner, kFollowKeepsDistance, nullptr, 0);
    // The id is copied out first because the pointer is empty once the follow has been moved into
    // the queue.
    const uint32_t id = follow->id;
    q.ReplaceAll(std::move(follow));
    q.ReplaceLook(q.NewFaceAction(target, id));
    q.ReplaceSide(q.NewFireAction(target, -1.0f, fire, id));
    q.PushSide(q.NewDodgeCarsAction(1, id));
  }
  // The queue is filled already, so no action is passed; the call sets the script state and the
  // step word.
  return DialectStartAction(e, nullptr, false);
}

E_dialect_end DialectSideLook(C_enemy& e, const S_enemy_args& b) {
  const C_actor* a = DialectActor(e, b.w[0]);
  if (!a) return DialectWaitStep(e);
  // This is a direction, not a point: actor position minus enemy position. An actor without a
  // frame gives a look along positive z.
  S_vector look(0.0f, 0.0f, 1.0f);
  if (a->GetFrame()) look = DialectActorPos(a) - DialectEnemyPos(e);
  return DialectStartAction(
      e, e.actions.NewSideLookAction(look, 1, static_cast<uint32_t>(b.w[1]), 0), true);
}

// If a look-around is already queued, none is added and the queue is not replaced, but the command
// still waits for the handler.
E_dialect_end DialectBackLook(C_enemy& e) {
  S_ai_action_ptr look;
  if (!e.actions.FindByType(kActionLookAround, nullptr, false))
    look = e.actions.NewLookAroundAction(&e, kBackLookMs, {}, 0);
  return DialectStartAction(e, std::move(look), true);
}

E_dialect_end DialectPhoneCall(C_enemy& e, const S_enemy_args& b) {
  // The word is an index into the mission's alarms. The sign is tested before the cast, since a
  // negative number would become a huge unsigned one.
  C_mission* mission = DialectActionMission();
  if (!mission || b.w[0] < 0 || static_cast<size_t>(b.w[0]) >= mission->alarms.size())
    return DialectWaitStep(e);
  return DialectStartAction(
      e, e.actions.NewPhoneCallAction(b.w[0], kDialectPhoneMs, kDialectPhoneMode, 0), true);
}

}  // namespace

E_dialect_end RunDialectAction(C_enemy& e, int32_t code, const S_enemy_args& b) {
  C_action_queue& q = e.actions;
  // FOLLOW comes before the common step-word test below because it keeps its own: with
  // kFollowNoNext it must stay after the handler ends, where the common test would move on.
  if (code == EOP_ACTION_FOLLOW) return DialectFollow(e, b);
  // This one queues its action and moves on in the same step, without touching the step word.
  if (code == EOP_ACTION_CARJUMP) {
    q.ReplaceAll(q.NewDodgeCarsAction(static_cast<uint32_t>(b.w[0]), 0));
    e.SetState(kEnemyScript, 1, 0);
    return E_dialect_end::kMoveOn;
  }
  const bool is_action =
      code == EOP_MOVE || code == EOP_ACTION_MOVE || code == EOP_MOVE_TO_FRAME ||
      code == EOP_BOX_GOTO || code == EOP_MOVE_TO_CAR || code == EOP_ACTION_FIRE ||
      code == EOP_ACTION_RUNAWAY || code == EOP_ACTION_SIDELOOK || code == EOP_ACTION_BACKLOOK ||
      code == EOP_ACTION_RUNCLOSERTO || code == EOP_ACTION_STEPAWAY || code == EOP_ACTION_STRAFE ||
      code == EOP_ACTION_JUMP || code == EOP_KICKDRIVER || code == EOP_ACTION_PHONECALL;
  // Codes that queue nothing leave here, before the step word is read, so they cannot end up in
  // the wait step.
  if (!is_action) return E_dialect_end::kMoveOn;  // BLUESCREEN, TEXT, DEBUG_GRAPHS
  // A word of 1 means the action was started on an earlier step; from then on the command just
  // waits and its arguments are not looked at again.
  if (e.body_pose.move_words[0] == 1) return DialectWaitStep(e);
  C_actor* a = DialectActor(e, b.w[0]);
  switch (code) {
    case EOP_MOVE: return DialectMove(e, b);
    case EOP_ACTION_MOVE: {
      S_vector at;
      // The id is cut to 16 bits before the lookup, so 65537 finds the node with id 1, while MOVE
      // refuses such a number.
      if (!DialectNodePosition(static_cast<uint16_t>(b.w[0]), &at)) {
        e.body_pose.move_words[0] = 0;
        return E_dialect_end::kMoveOn;
      }
      return DialectMoveTo(e, at, b.w[1], 0, kNodeRadius, true);
    }
    case EOP_MOVE_TO_FRAME: {
      Y3D_frame* f = DialectFrame(e, b.w[0]);
      if (!f) return E_dialect_end::kMoveOn;
      // The radius bit is added to the program's own options: with the run bit 1 given, the action
      // gets 3.
      return DialectMoveTo(e, f->GetWorldPos(), 0,
                           static_cast<uint32_t>(b.w[1]) | kMoveWithinRadius, b.f[0], false);
    }
    case EOP_BOX_GOTO: {
      C_mission* mission = DialectActionMission();
      Y3D_frame* box = mission ? mission->FindBoxFrame(&e, b.w[0]) : nullptr;
      if (!box) return E_dialect_end::kMoveOn;
      return DialectMoveTo(e, box->GetWorldPos(), 0, kMoveWithinRadius, b.f[0], false);
    }
    case EOP_MOVE_TO_CAR:
      // The type test keeps other actors away from the car action; they end in the wait step with
      // nothing queued.
      if (!a || a->type != kActorCar) return DialectWaitStep(e);
      return DialectStartAction(
          e,
          q.NewMoveToCarAction(a, 200.0f, 0.3f, b.w[1], static_cast<uint32_t>(b.w[2]),
                               kDialectPlanner, nullptr, 0),
          false);
    case EOP_ACTION_FIRE: return DialectFire(e, b);
    // Running away replaces the whole queue, while stepping away, strafing and jumping below join
    // the main lane.
    case EOP_ACTION_RUNAWAY:
      if (!a) return DialectWaitStep(e);
      return DialectStartAction(e,
                                q.NewRunAwayAction(a, b.f[0], static_cast<uint32_t>(b.w[1]),
                                                   kRunAwayMs, kDialectPlanner, nullptr, 0),
                                true);
    case EOP_ACTION_SIDELOOK: return DialectSideLook(e, b);
    case EOP_ACTION_BACKLOOK: return DialectBackLook(e);
    case EOP_ACTION_RUNCLOSERTO:
      if (!a) return DialectWaitStep(e);
      return DialectStartAction(
          e, q.NewRunCloserAction(a, b.f[0], b.f[1], 1, kDialectPlanner, nullptr, 0), true);
    case EOP_ACTION_STEPAWAY:
      if (!a) return DialectWaitStep(e);
      return DialectStartAction(e, q.NewStepAwayAction(a, 0), false);
    case EOP_ACTION_STRAFE:
      return DialectStartAction(
          e,
          q.NewStrafeAction(&e, static_cast<uint32_t>(ScriptFloatToInt(b.f[0])),
                            static_cast<uint32_t>(b.w[0]), b.f[0], 0),
          false);
    case EOP_ACTION_JUMP:
      return DialectStartAction(e, q.NewJumpAction(static_cast<uint32_t>(b.w[0]), 0), false);
    case EOP_KICKDRIVER:
      if (!a) return DialectWaitStep(e);
      // Plans with its own planner number instead of kDialectPlanner, and replaces the whole
      // queue.
      return DialectStartAction(e, q.NewKickDriverAction(a, 50.0f, 0.3f, kKickPlanner, nullptr, 0),
                                true);
    case EOP_ACTION_PHONECALL: return DialectPhoneCall(e, b);
    default: return E_dialect_end::kMoveOn;
  }
}
