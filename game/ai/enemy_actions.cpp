// The action executor: the action step that runs the current action and its
// side actions each frame, the frame of one action, and the steps the
// behaviours share (planning and following a path, remembering a blocked
// link, looking, waiting over an action, the car-follow rule).
#include "game/ai/enemy_actions.h"

#include <cmath>

#include "game/navigation/ai_path.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/path_planner.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Each frame the step takes the top action of an enemy's queue, wraps it in a short-lived frame
// object and switches on the action type to one behaviour. The integer that comes back decides
// whether the action is popped and which attached side actions run after it. The driver flags word
// is shared by reference: its stop bit is set before the run, and a behaviour that moves or turns
// must clear it or the enemy is halted at the end. The remaining helpers lend the enemy's avoid
// list to the global planner for one search and then walk the resulting path.
constexpr float kDiagonal = 0.70710677f;
constexpr float kLookAhead = 10.0f;
constexpr float kNeckHeight = 1.6f;
// The car-follow rule's follow: distance, options, planner argument.
constexpr float kCarFollowDistance = 1.0f;
constexpr uint32_t kCarFollowOptions = 3;
constexpr uint32_t kCarFollowPlanner = 26;
constexpr uint32_t kEnemyFollowsPlayerCar = 0x10000;
constexpr int32_t kLastActionType = 42;
// The program's ACTION_FOLLOW command.
constexpr int32_t kOpcodeActionFollow = 4114;

C_mission* ActionMission() { return g_game ? g_game->GetMission() : nullptr; }

// False only inside a car, where the callers hold back Stop; someone seated in another kind of
// vehicle still counts as true.
bool OnFootOrNotCar(const C_enemy& e) { return !e.car.vehicle || e.car.vehicle->type != kActorCar; }

}  // namespace

// The diagonals carry 0.7071 on both axes because 0.7071² + 0.7071² is 1, so they are as long as
// the axis directions.
const S_vector g_compass_dirs[8] = {
    S_vector(0.0f, 0.0f, 1.0f),  S_vector(kDiagonal, 0.0f, kDiagonal),
    S_vector(1.0f, 0.0f, 0.0f),  S_vector(kDiagonal, 0.0f, -kDiagonal),
    S_vector(0.0f, 0.0f, -1.0f), S_vector(-kDiagonal, 0.0f, -kDiagonal),
    S_vector(-1.0f, 0.0f, 0.0f), S_vector(-kDiagonal, 0.0f, kDiagonal),
};

// The actor is dereferenced at once, so callers must pass a non-null one.
S_vector ActionActorPosition(const C_actor* actor) {
  if (Y3D_frame* f = actor->GetFrame()) return f->GetWorldPos();
  return actor->pos;
}

// ---- the action step ----

void C_enemy::RunActions(int32_t dt_ms) {
  uint32_t& flags = executor.driver_flags;
  // A force lasts for one step: the first step finds Force alone and adds ForceSeen, the next
  // finds ForceSeen and clears both before the readiness test.
  if (flags & kActionDriverForceSeen) flags &= ~(kActionDriverForce | kActionDriverForceSeen);
  if (!(flags & kActionDriverForce) && !IsReady()) return;
  if (flags & kActionDriverForce) flags |= kActionDriverForceSeen;
  // A negative step becomes 0; cast directly, -5 would turn into 4294967291 ms.
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;

  S_ai_action* current = actions.Top();
  if (!current) {
    if (IsReady()) Stop();
    state.state_priority = 0.0f;
    return;
  }
  flags &= ~kActionDriverStepBit;
  // Stopping is the default. A behaviour that wants to go on has to call KeepMoving in every
  // frame, since the bit is set again here.
  flags |= kActionDriverStop;
  // The current action stays alive to the end of the step, whatever its run
  // lets go of the queue.
  actions.BeginRun();
  // Side actions are matched by this id, taken before the run because the behaviour may change the
  // top of the queue.
  const uint32_t current_id = current->id;
  const int32_t rc = RunAction(current, dt, 0, &flags);
  // Written only after the run, so during a run the action still holds its previous answer;
  // EndLooking depends on that.
  current->result = rc;

  // Side actions attached to the current one, from the end of the list while
  // they belong to it; one that finishes is removed.
  const auto run_side = [&](std::vector<S_ai_action_ptr>& list, int32_t kind) {
    // Counting down lets an erase shift only entries already visited.
    for (size_t i = list.size(); i-- > 0;) {
      if (i >= list.size()) continue;  // an action removed entries
      S_ai_action* side = list[i].get();
      // The first entry with another owner ends the loop, so the current action's side actions
      // must form an unbroken tail of the list.
      if (!side->AttachedTo(current_id)) break;
      const int32_t r = RunAction(side, dt, kind, &flags);
      side->result = r;
      // The entry is compared with the pointer again because the action may have altered the list
      // during its run; erasing by index alone could then remove a different action.
      if (r == kActionResultDone && i < list.size() && list[i].get() == side)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  };
  if (rc == kActionResultDone) {
    // A behaviour may push an interrupt and finish in the same run; popping without this test
    // would remove the new action in place of the finished one.
    if (actions.Top() == current) actions.PopMain();
    if (OnFootOrNotCar(*this)) Stop();
  } else if (rc == kActionResultRunAll) {
    // Kinds 2 and 1 tell the frame which side list it serves; 0 stands for the current action.
    run_side(actions.side, 2);
    run_side(actions.look, 1);
  } else if (rc == kActionResultRunSideB) {
    run_side(actions.side, 2);
  }
  // Tested after the side lists because a side action, such as a strafe, can also clear the stop
  // bit through the shared flags.
  if ((flags & kActionDriverStop) && IsReady() && OnFootOrNotCar(*this)) Stop();
  actions.EndRun();
}

int32_t C_enemy::RunAction(S_ai_action* action, uint32_t dt_ms, int32_t list_kind,
                           uint32_t* driver_flags) {
  if (!action || !driver_flags) return kActionResultIdle;
  // Readiness is tested for each action, as an earlier one in the same step may have changed it.
  // Answer 3 leaves the action queued for a later frame.
  if (!(*driver_flags & kActionDriverForce) && !IsReady()) return kActionResultRunSideB;
  // This pair nests inside the one RunActions holds open, so any exit added between the two calls
  // must still reach EndRun.
  actions.BeginRun();
  C_action_frame frame(*this, *action, dt_ms, list_kind, *driver_flags);
  const int32_t rc = frame.Run();
  actions.EndRun();
  return rc;
}

// ---- the frame ----

C_action_frame::C_action_frame(C_enemy& enemy, S_ai_action& action, uint32_t dt, int32_t list_kind,
                               uint32_t& flags)
    : enemy_(enemy),
      action_(action),
      dt_(dt),
      list_kind_(list_kind),
      flags_(flags),
      follower_(enemy) {}

int32_t C_action_frame::Run() {
  // A type outside 0 to 42 or an action without parameters answers idle: it stays queued and no
  // side list runs.
  if (action_.type < 0 || action_.type > kLastActionType || !action_.params)
    return kActionResultIdle;
  // Several enumerators and methods differ in name (kActionHold runs Stroll, kActionUseCar runs
  // LeaveCar), so this switch decides what a type does.
  switch (action_.type) {
    case kActionMove: return Move();
    case kActionFollow: return Follow();
    case kActionWatchActor: return WatchActor();
    case kActionFace: return TurnToActor();
    case kActionOpenDoor: return OpenDoor();
    case kActionWait: return WaitUntil();
    case kActionRunAway: return RunAway();
    case kActionSideLook: return SideLook();
    case kActionShoulderLook: return GlanceBack();
    case kActionHoldWhileSet: return HoldWhileSet();
    case kActionRunCloser: return RunCloser();
    case kActionIdleGlances: return IdleGlances();
    case kActionDelay: return Wait();
    case kActionCloseDoor: return CloseDoor();
    case kActionStepAway: return StepAway();
    case kActionStrafe: return Strafe();
    case kActionJump: return Jump();
    case kActionHold: return Stroll();
    case kActionLookAround: return WatchSectors();
    case kActionPhoneCall: return PhonePolice();
    case kActionSidestep: return StepAside();
    case kActionLeaveFireLine: return Dodge();
    case kActionFire: return Fire();
    case kActionRangeFight: return HoldAndShoot();
    case kActionHuntApproach: return ZoneSniper();
    case kActionBackOffSide: return TakePosition();
    case kActionBoard: return BoardVehicle();
    case kActionUseCar: return LeaveCar();
    case kActionMoveToCar: return MoveToCar();
    case kActionRide: return LeaveTrain();
    case kActionKickDriver: return KickOutDriver();
    case kActionDodgeCars: return JumpFromCar();
    case kActionBackOff: return BangOnCar();
    case kActionCover: return TakeCover();
    case kActionCoverAim: return CornerPeek();
    case kActionCoverShoot: return CornerFire(false);
    case kActionCoverPeek: return CornerFire(true);
    case kActionCoverFight: return CoverFight();
    case kActionCloseFight: return Assault();
    case kActionHuntDown: return PoliceCheck();
    // Types 2, 4 and 15 have no behaviour: they stay until the queue lets
    // them go.
    default: return kActionResultIdle;
  }
}

uint32_t C_action_frame::Now() const { return AiClock(); }

S_vector C_action_frame::Position() const {
  if (Y3D_frame* f = enemy_.GetFrame()) return f->GetWorldPos();
  return enemy_.pos;
}

S_vector C_action_frame::Facing() const {
  S_vector f = enemy_.GetFrame() ? enemy_.GetFrame()->GetWorldDir() : enemy_.dir;
  f.y = 0.0f;
  // Looking straight up or down leaves nothing after y is dropped; +Z is returned then, which
  // avoids normalizing a zero vector. A direction of (0.6, 0.8, 0) becomes (1, 0, 0).
  if (f.LengthSquared() < 1e-12f) return S_vector(0.0f, 0.0f, 1.0f);
  f.Normalize();
  return f;
}

S_vector C_action_frame::NeckPosition() const {
  if (Y3D_frame* model = enemy_.GetFrame())
    if (Y3D_frame* neck = model->FindChildFrame("neck")) return neck->GetWorldPos();
  // Without a model, or without a child frame named neck, the neck is taken to be 1.6 above the
  // position.
  return Position() + S_vector(0.0f, kNeckHeight, 0.0f);
}

bool C_action_frame::InVehicle() const { return enemy_.car.vehicle != nullptr; }

bool C_action_frame::LookAtPoint(const S_vector& point) {
  return enemy_.weapon.weapon_ready ? enemy_.AimAt(point) : enemy_.LookAt(point);
}

bool C_action_frame::LookAlong(const S_vector& direction) {
  // A flat unit direction gives a point 10 units away at neck height, which keeps the gaze level.
  return LookAtPoint(NeckPosition() + direction * kLookAhead);
}

bool C_action_frame::DiscardPath(S_ai_path_ptr& path) {
  if (!path) return false;
  bool remembered = false;
  // The record lives in the path, so it must reach the avoid list before the reset below. The
  // callers pass the result to the next search as honour_blocked.
  if (path->state == kPathBlocked && path->pending_block.expiry > 0) {
    enemy_.AddAvoidEntry(path->pending_block);
    remembered = true;
  }
  path.reset();
  return remembered;
}

bool C_action_frame::TakePlannedPath(S_ai_path_ptr& path) {
  // The planner is shared and holds only its latest route, so this has to follow a successful
  // search with no other search in between.
  path.reset(g_path_planner.BuildPath());
  if (!path) return false;
  path->NextPoint(Position(), false);
  return true;
}

bool C_action_frame::PlanTo(S_ai_path_ptr& path, const S_vector& target, uint32_t argument,
                            bool honour_blocked) {
  // The slot is emptied first, so a failed search leaves no old path behind.
  path.reset();
  g_path_planner.blocked = &enemy_.obstacles.avoid;
  const bool found =
      g_path_planner.FindPath(Position(), target, PlannerMask(argument), honour_blocked);
  // Left set, the pointer would make the next enemy's search use this enemy's avoid list.
  g_path_planner.blocked = nullptr;
  return found && TakePlannedPath(path);
}

bool C_action_frame::FollowPath(C_ai_path& path, bool run, bool step_flag) {
  path.FollowStep(dt_, &follower_, run, step_flag);
  path.Steer(&follower_);
  // Only a stuck path gives false. A path that has become blocked or idle still gives true, so
  // callers test the state themselves.
  return path.state != kPathStuck;
}

int32_t C_action_frame::WaitOver(uint32_t ms) {
  C_action_queue& q = enemy_.actions;
  // The wait takes an end time: at clock 10000 with ms 500 it is built with 10500.
  q.PushInterrupt(q.NewWaitAction(Now() + ms, 0, 0));
  return kActionResultRunSideB;
}

bool C_action_frame::CarFollowRule() {
  const std::vector<S_command>& program = enemy_.commands;
  const bool following =
      enemy_.pc < program.size() && program[enemy_.pc].opcode == kOpcodeActionFollow;
  if (!(enemy_.state.behaviour_flags & kEnemyFollowsPlayerCar) && !following) return false;
  C_mission* mission = ActionMission();
  C_human* player = mission ? AsHuman(mission->GetPlayer()) : nullptr;
  if (!player) return false;
  // The null test keeps two people on foot, both without a vehicle, from counting as riding
  // together.
  if (player->car.vehicle && player->car.vehicle == enemy_.car.vehicle) return false;
  C_action_queue& q = enemy_.actions;
  q.PushInterrupt(q.NewFollowAction(player, kCarFollowDistance, kCarFollowPlanner,
                                    kCarFollowOptions, nullptr, 0));
  return true;
}

// What the enemy's senses hold of an actor: seen (or heard within 4 s), a
// sound of any kind still fresh, the remembered contact.
bool C_action_frame::Sees(const C_actor* actor) const { return enemy_.Perceives(actor); }
bool C_action_frame::Hears(const C_actor* actor) const {
  return enemy_.perception.senses.IsHeard(actor, 0, true);
}
bool C_action_frame::Contact(const C_actor* actor, S_vector* pos, uint32_t* time) const {
  return enemy_.perception.senses.GetContact(actor, pos, nullptr, time, nullptr);
}

bool C_action_frame::Blocked(const S_vector& from, const S_vector& motion, float radius,
                             uint32_t mask) const {
  C_collision_world* world = CollWorld();
  // Without a collision world the way counts as free.
  if (!world) return false;
  std::vector<S_coll_volume*>& own = enemy_.body.volumes;
  world->SetIgnoredFrames(own.data(), static_cast<uint32_t>(own.size()), nullptr);
  const void* hit = CollTestSphere(from, motion, radius, nullptr, nullptr, mask, 0);
  // The ignored volumes are state of the shared world, so they are cleared before anyone else runs
  // a test.
  world->SetIgnoredFrame(nullptr, nullptr);
  return hit != nullptr;
}

void C_action_frame::StepInDirection(C_human& human, uint32_t code) {
  // Masking wraps the code to 0..7: 9 acts as 1, and 6, at 270° clockwise, is a strafe to the
  // left.
  switch (code & 7u) {
    case 0: human.MoveForward(false); break;
    case 1: human.MoveForwardRight(false); break;
    case 2: human.StrafeRight(false); break;
    case 3: human.MoveBackRight(); break;
    case 4: human.MoveBack(); break;
    case 5: human.MoveBackLeft(); break;
    case 6: human.StrafeLeft(false); break;
    default: human.MoveForwardLeft(false); break;
  }
}

int32_t C_action_frame::EndLooking() {
  // The stored answer is still last frame's, so the reset happens once, when running turns into
  // ending; the 3 returned here keeps it from repeating.
  if (action_.result == kActionResultRunAll && list_kind_ == 0) {
    enemy_.ResetLook();
    enemy_.actions.SetSideFlags(action_.id, kActionRequestFinish);
  }
  return kActionResultRunSideB;
}
