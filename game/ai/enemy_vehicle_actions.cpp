// The actions by which an enemy deals with vehicles: boarding the car or
// train of a leader, leaving a car, walking to a car door, getting off a
// train, pulling a driver out, jumping out of the way of a car and banging on
// a car that stands in its way.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "game/ai/enemy_actions.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/collision_world.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Advances an enemy's dealings with vehicles one frame at a time. Apart from leaving a car, the
// actions keep flags, phase, path or timer in their parameter blocks, so a call resumes where the
// last one stopped, and the result code tells whether the action is over. Walks to a car ask for
// the seat's door point on each approach step, because the car may move, and plan again when path
// and door no longer agree. Riders are counted in pairs of AddRider and RemoveRider. Banging on a
// car pushes the dodge action, which finds its cars through the moving-object grid.
constexpr float kCarLeaving = 0.5f;  // m/s
constexpr float kDoorReached2 = 1.0f;
constexpr uint32_t kBoardWaitMs = 2500;
// These bits share one word. kBoardRider records that this action has added itself to a train's
// riders and still has to take itself off.
constexpr uint32_t kBoardDone = 0x10, kBoardOnTrain = 0x20, kBoardRider = 0x2;
constexpr uint32_t kBoardChosen = 0x4, kBoardWithin = 0x8, kBoardStart = 0x1;
constexpr uint32_t kEnemyForgetsOnLeaving = 0x10000;
constexpr int32_t kOpcodeFollow = 4114;
// Move to car: the low half of the word holds flags, the high half the ms
// spent re-planning (held at its largest value).
constexpr uint32_t kMoveCarRun = 0x1, kMoveCarLimitOn = 0x2, kMoveCarLimitPassed = 0x4;
constexpr uint32_t kMoveCarLimitMs = 20000;
constexpr uint32_t kMoveCarReplanMs = 2000;
constexpr uint32_t kMoveCarRetryMs = 1000;
constexpr uint32_t kMoveCarStuckSteps = 6;
// Leave train.
constexpr float kExitReached2 = 0.09f;
// Kick out driver.
constexpr uint32_t kKickSeenWithinMs = 20000;
constexpr uint32_t kKickWaitMs = 5000;
constexpr float kKickWreckNear2 = 25.0f;
constexpr float kKickFarFromDoor2 = 16.0f;
constexpr float kKickDoorJumped2 = 4.0f;
constexpr uint32_t kKickReplanMs = 400;
// Jump from car.
constexpr uint32_t kDodgeCheckMs = 1000;
constexpr float kDodgeHeight = 2.0f;
constexpr float kDodgeSpeed = 0.7f;
constexpr float kDodgeReach = 1.8f;  // s of the car's travel
constexpr float kDodgeAngle = 1.6f;
constexpr float kDodgeLane = 2.0f;
constexpr float kQuarterTurn = 0.7853982f;
constexpr float kThreeEighthsTurn = 2.3561945f;
// Bang on car.
constexpr uint32_t kBangReplanMs = 1500;
constexpr float kBangNearCar2 = 16.0f;
constexpr float kBangAtPoint2 = 0.1f;
constexpr float kBangFacingDot = 0.866f;

// A missing path counts as invalid, so a first plan and a plan after a discard go through the same
// branch. An idle path still counts as valid.
bool VehiclePathValid(const S_ai_path_ptr& path) {
  return path && path->state != kPathBlocked && path->state != kPathStuck;
}

// A car's speed is taken without its sign, so reversing counts as moving. The actor must not be
// null.
float VehicleActorSpeed(C_actor* a) {
  if (C_car* car = AsCar(a)) return std::fabs(car->GetVehicle().GetSpeed());
  S_vector v(0.0f, 0.0f, 0.0f);
  a->GetVelocity(&v);
  return v.Length();
}

// The way the actor travels: along its velocity, else along its frame.
S_vector DodgeTravel(C_actor* a) {
  S_vector v(0.0f, 0.0f, 0.0f);
  a->GetVelocity(&v);
  // Velocity comes first because a reversing car travels against its nose. Below 0.001 m/s the
  // velocity gives no usable direction and the frame's is taken.
  if (v.LengthSquared() > 1e-6f) return v * (1.0f / v.Length());
  S_vector d = a->GetFrame() ? a->GetFrame()->GetWorldDir() : a->dir;
  if (d.LengthSquared() > 1e-12f) d.Normalize();
  return d;
}

S_vector DodgeFrameDir(C_actor* a) {
  S_vector d = a->GetFrame() ? a->GetFrame()->GetWorldDir() : a->dir;
  if (d.LengthSquared() > 1e-12f) d.Normalize();
  return d;
}

float DodgeAngle(const S_vector& a, const S_vector& b) {
  const float la = a.Length(), lb = b.Length();
  // A vector with no length yields angle 0, which callers read as the same direction.
  if (la < 1e-6f || lb < 1e-6f) return 0.0f;
  float c = a.Dot(b) / (la * lb);
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
  return std::acos(c);
}

S_vector2 DodgeFlat(const S_vector& v) { return S_vector2{v.x, v.z}; }

// The kick-out's door point lives in three words of its block.
S_vector KickDoorOf(const S_kick_driver_params& k) {
  // x and z are kept as raw float bits in integer words and only y as a float, so the point must
  // be read and written through this pair of functions. Zeroed words read back as 0.0.
  return S_vector(std::bit_cast<float>(k.zero_a), k.value, std::bit_cast<float>(k.zero_b));
}
void SetKickDoor(S_kick_driver_params& k, const S_vector& v) {
  k.zero_a = std::bit_cast<uint32_t>(v.x);
  k.value = v.y;
  k.zero_b = std::bit_cast<uint32_t>(v.z);
}

// The cars (mission and traffic) filed in the moving-object grid within the
// reach of the point, each once.
void DodgeCarsNear(const S_vector& p, float reach, std::vector<C_actor*>& out) {
  out.clear();
  C_collision_world* world = CollWorld();
  const S_coll_grid* g = world ? world->Grid() : nullptr;
  if (!g || g->cell_width <= 0.0f || g->cell_depth <= 0.0f) return;
  const auto index = [](float v, float origin, float size, uint32_t count) {
    const float i = std::floor((v - origin) / size);
    // Points outside the grid fall on its edge cells, so an enemy beyond the border still gets the
    // cars filed there.
    if (i < 0.0f) return 0;
    return i >= static_cast<float>(count) ? static_cast<int>(count) - 1 : static_cast<int>(i);
  };
  // One extra cell on each side takes in cars filed next door. With cells 10 wide from origin 0, x
  // 35 and reach 30 give columns 0 to 6, widened to -1 to 7 and cut to the grid in the loop. The
  // list is therefore coarse, and the caller must still test distances.
  const int c0 = index(p.x - reach, g->origin_x, g->cell_width, g->columns) - 1;
  const int c1 = index(p.x + reach, g->origin_x, g->cell_width, g->columns) + 1;
  const int r0 = index(p.z - reach, g->origin_z, g->cell_depth, g->rows) - 1;
  const int r1 = index(p.z + reach, g->origin_z, g->cell_depth, g->rows) + 1;
  for (int r = std::max(r0, 0); r <= std::min(r1, static_cast<int>(g->rows) - 1); ++r)
    for (int c = std::max(c0, 0); c <= std::min(c1, static_cast<int>(g->columns) - 1); ++c) {
      const S_coll_grid_cell* cell = g->cells[static_cast<size_t>(r) * g->columns + static_cast<size_t>(c)];
      if (!cell) continue;
      for (const S_coll_volume* v : cell->objects) {
        C_actor* owner = v->owner;
        if (!owner || (owner->type != kActorCar && owner->type != kActorTrafficCar)) continue;
        // A car may have several volumes or lie in several cells; the search keeps it from being
        // listed twice.
        if (std::find(out.begin(), out.end(), owner) == out.end()) out.push_back(owner);
      }
    }
}

C_ai_car_trips* VehicleTrips() {
  C_mission* m = g_game ? g_game->GetMission() : nullptr;
  return m ? &m->car_trips : nullptr;
}

}  // namespace

// ---- boarding the leader's car or train ----

int32_t C_action_frame::BoardVehicle() {
  auto* b = action_.Params<S_board_params>();
  if (!b) return kActionResultIdle;
  uint32_t& flags = b->word_b;
  C_action_queue& q = enemy_.actions;
  // The flag makes this harmless to repeat: the train loses one rider for the one added, however
  // often it is called.
  const auto drop_rider = [&]() {
    if (!(flags & kBoardRider)) return;
    if (C_railway* train = AsRailway(b->second_actor)) train->RemoveRider();
    flags &= ~kBoardRider;
  };
  // Giving up still reports a running action; the done flag ends it at the next step.
  const auto give_up = [&]() {
    flags |= kBoardDone;
    drop_rider();
    return kActionResultRunSideB;
  };
  if (flags & kBoardDone) {
    drop_rider();
    return kActionResultDone;
  }
  if (flags & kBoardOnTrain) {
    flags |= kBoardDone;
    q.PushSide(q.NewRideAction(b->actor, &enemy_, action_.id));
    return kActionResultRunSideB;
  }
  C_actor* leader = b->actor;
  if (!leader) return give_up();
  const S_vector p = Position();
  if ((flags & kBoardWithin) && (ActionActorPosition(leader) - p).LengthSquared() < b->dist2)
    return kActionResultDone;
  const C_human* lh = AsHuman(leader);
  C_actor* vehicle = lh ? lh->car.vehicle : nullptr;
  if (!vehicle) {
    drop_rider();
    return kActionResultDone;
  }
  C_car* car = AsCar(vehicle);
  C_railway* train = AsRailway(vehicle);
  // The condition splits on car: a car must be slower than 0.5 m/s, and otherwise the vehicle must
  // be a train that can be boarded. Past this line, no car means that train is valid.
  if (car ? VehicleActorSpeed(car) >= kCarLeaving : !train || !train->CanBoard()) return give_up();
  C_ai_car_trips* trips = VehicleTrips();
  const int32_t seat = trips ? trips->GetRiderSeat(&enemy_, leader) : -1;
  if (seat < 0) return give_up();
  S_vector door;
  if (car) {
    S_vector motion;
    if (!car->GetSeatPoints(seat, &door, &motion, false)) return give_up();
  } else {
    // A train without entries has no door to walk to.
    const int32_t n = train->EntriesPerWagon();
    // The trip's seat number counts entries through the whole train. With 4 entries per wagon,
    // seat 6 is entry 2 of wagon 1.
    if (n == 0 || !train->GetEntryPoint(seat % n, seat / n, &door)) return give_up();
  }
  if (!VehiclePathValid(b->path)) {
    const bool replan = DiscardPath(b->path);
    if (!PlanTo(b->path, door, b->word_a, replan)) return WaitOver(kBoardWaitMs);
    action_.start_time = Now();
    KeepMoving();
    b->path->Steer(&follower_);
    // second_actor is set on the first planned path only, so the rider is added once however often
    // the path is planned again.
    if ((flags & kBoardStart) && !b->second_actor) {
      b->second_actor = vehicle;
      if (train) {
        train->AddRider();
        flags |= kBoardRider;
      } else {
        flags |= kBoardChosen;
      }
    }
    return kActionResultRunSideB;
  }
  if ((p - door).LengthSquared() < kDoorReached2) {
    // The vehicle remembered at the first plan takes precedence over the one the leader sits in
    // now.
    enemy_.UseActor(b->second_actor ? b->second_actor : vehicle, 1, seat, false);
    if (trips) trips->OnMemberEvent(0, &enemy_);
    if (train) {
      // The ride action is pushed at the next step through this flag; the rider count is given
      // back at once.
      flags |= kBoardOnTrain;
      drop_rider();
    } else {
      flags |= kBoardDone;  // done on the next frame
    }
    return kActionResultRunSideB;
  }
  // The path's end is compared with where the door is now; a metre or more of difference means the
  // car has moved and the path is thrown away. An empty path uses the enemy's own position,
  // already known to be too far from the door, and so leads to a new plan as well.
  const S_vector end = b->path->points.empty() ? p : b->path->points.back().centre;
  if ((end - door).LengthSquared() < kDoorReached2) {
    if (!FollowPath(*b->path, true, true)) return kActionResultRunSideB;
    KeepMoving();
    return kActionResultRunSideB;
  }
  DiscardPath(b->path);
  if (!PlanTo(b->path, door, b->word_a, false)) return WaitOver(kBoardWaitMs);
  action_.start_time = Now();
  KeepMoving();
  return kActionResultRunSideB;
}

// ---- leaving a car ----

int32_t C_action_frame::LeaveCar() {
  C_actor* vehicle = enemy_.car.vehicle;
  if (!vehicle) return kActionResultDone;
  if (C_car* car = AsCar(vehicle)) {
    // Comes before the speed test, so the trip hears it again at each step while the car still
    // rolls. Vehicles other than cars skip the wait altogether.
    if (C_ai_car_trips* trips = VehicleTrips()) trips->OnMemberEvent(1, &enemy_);
    if (VehicleActorSpeed(car) >= kCarLeaving) return kActionResultRunSideB;
  }
  enemy_.UseActor(vehicle, 2, 0, false);
  const std::vector<S_command>& program = enemy_.commands;
  // pc may stand past the last command, hence the size test before the opcode is read.
  if ((enemy_.state.behaviour_flags & kEnemyForgetsOnLeaving) ||
      (enemy_.pc < program.size() && program[enemy_.pc].opcode == kOpcodeFollow))
    enemy_.perception.memory.ForgetStale();
  return kActionResultDone;
}

// ---- walking to a car door ----

int32_t C_action_frame::MoveToCar() {
  auto* m = action_.Params<S_move_to_car_params>();
  if (!m) return kActionResultIdle;
  enemy_.SetCrouch(false);
  if (InVehicle()) return kActionResultDone;
  C_car* car = AsCar(m->car);
  S_vector door, door_dir;
  if (!car || !car->GetSeatPoints(m->seat, &door, &door_dir, false)) return kActionResultDone;
  uint32_t flags = m->entry_mode & 0xFFFFu;
  uint32_t counter = m->entry_mode >> 16;
  // Counter and flags are packed into one word: 2000 ms with flags 3 is stored as 131072003. Both
  // are worked on as local copies, so a path that changes them must call store before it returns
  // or the change is lost.
  const auto store = [&]() { m->entry_mode = (counter << 16) | (flags & 0xFFFFu); };
  // Held at 65535, since a larger value would lose its top bits in the shift and the time spent
  // would seem short again.
  const auto count = [&](uint32_t ms) { counter = counter + ms > 0xFFFFu ? 0xFFFFu : counter + ms; };
  // Strictly greater: ten replans at 2000 ms make exactly 20000 and do not pass the limit, the
  // eleventh does. Passing it only sets a flag here; the walk itself goes on.
  if ((flags & kMoveCarLimitOn) && counter > kMoveCarLimitMs) flags |= kMoveCarLimitPassed;
  const S_vector p = Position();
  if (FlatDistance2(p, door) < m->near2) {
    store();
    // Aims at a point beyond the door along its direction, so the enemy ends up facing the way the
    // seat point asks for. TurnTo is true while he still turns, and the action is done once it is
    // false.
    if (enemy_.TurnTo(door + door_dir, static_cast<int32_t>(dt_), true, false)) {
      KeepMoving();
      return kActionResultRunSideB;
    }
    return kActionResultDone;
  }
  const uint32_t now = Now();
  const auto replan = [&]() {
    // A fresh plan is charged a flat 2000 ms, however little time has really passed, so repeated
    // planning uses up the limit quickly.
    count(kMoveCarReplanMs);
    DiscardPath(m->path);
    PlanTo(m->path, door, m->planner_flags, false);
    m->seat_point = door;
    action_.start_time = now;
    store();
    return kActionResultRunSideB;
  };
  if (!VehiclePathValid(m->path)) {
    // A blocked path is planned again at once and charged only the frame's time.
    if (m->path && m->path->state == kPathBlocked) {
      count(dt_);
      DiscardPath(m->path);
      PlanTo(m->path, door, m->planner_flags, true);
      m->seat_point = door;
      action_.start_time = now;
      store();
      return kActionResultRunSideB;
    }
    const bool failed = m->path && m->path->state == kPathStuck;
    // A stuck path is replaced without delay, but with no path at all a new attempt waits 1000 ms
    // from the last. A start time of 0 means nothing was planned yet. The signed difference holds
    // across a wrap of the clock.
    if (!failed && action_.start_time != 0 &&
        static_cast<int32_t>(now - (action_.start_time + kMoveCarRetryMs)) < 0) {
      store();
      return kActionResultRunSideB;
    }
    return replan();
  }
  // seat_point is renewed at each step that gets here, so this is the door's shift since the last
  // step and not since the path was planned.
  const S_vector moved = door - m->seat_point;
  m->seat_point = door;
  if (moved.LengthSquared() > m->near2) return replan();
  // Time spent behind an obstacle, or after six stuck steps, also counts towards the limit.
  if (m->path->obstacle_actor || m->path->stuck_counter >= kMoveCarStuckSteps) count(dt_);
  store();
  if (!FollowPath(*m->path, (flags & kMoveCarRun) != 0, true)) return kActionResultRunSideB;
  if (m->path->state == kPathIdle)
    DiscardPath(m->path);
  else
    KeepMoving();
  return kActionResultRunSideB;
}

// ---- getting off a train ----

int32_t C_action_frame::LeaveTrain() {
  auto* r = action_.Params<S_ride_params>();
  if (!r) return kActionResultIdle;
  C_railway* train = AsRailway(enemy_.car.vehicle);
  if (!train) return kActionResultDone;
  const S_vector p = Position();
  const int32_t dt = static_cast<int32_t>(dt_);
  uint32_t& step = r->word;
  // The steps run 1, 2, 4, 8, 16, 32: walk clear of the entry, pause one frame, face the leader
  // until he has left the train, turn to the entry, wait until the train can be boarded, walk out.
  // The word must start at one of these values, or the action stays idle.
  switch (step) {
    case 1:
      if (FlatDistance2(p, r->entry) > 1.0f) {
        step = 2;
      } else {
        enemy_.MoveForward(false);
        KeepMoving();
      }
      return kActionResultRunSideB;
    case 2: step = 4; return kActionResultRunSideB;
    case 4: {
      if (r->actor) {
        if (enemy_.TurnTo(ActionActorPosition(r->actor), dt, true, true)) KeepMoving();
        const C_human* leader = AsHuman(r->actor);
        // The leader's own exit is the signal; without a leader this step passes straight on.
        if (!leader || leader->car.vehicle != train) step = 8;
      } else {
        step = 8;
      }
      return kActionResultRunSideB;
    }
    case 8:
      if (enemy_.TurnTo(r->entry, dt, true, false))
        KeepMoving();
      else
        step = 16;
      return kActionResultRunSideB;
    case 16:
      if (train->CanBoard()) {
        // The rider is held until the exit below takes it off again. The step must change together
        // with it, or the count would grew with each frame of waiting.
        train->AddRider();
        step = 32;
      }
      return kActionResultRunSideB;
    case 32:
      if (enemy_.TurnTo(r->entry, dt, true, false)) {
        KeepMoving();
        return kActionResultRunSideB;
      }
      // Reached only when the turn is complete, so he walks straight at the entry and gets off
      // within 0.3 m of it.
      if (FlatDistance2(p, r->entry) < kExitReached2) {
        enemy_.UseActor(train, 2, 0, false);
        train->RemoveRider();
        KeepMoving();
        return kActionResultDone;
      }
      enemy_.MoveForward(false);
      return kActionResultRunSideB;
    default: return kActionResultIdle;
  }
}

// ---- pulling a driver out of his car ----

int32_t C_action_frame::KickOutDriver() {
  auto* k = action_.Params<S_kick_driver_params>();
  if (!k) return kActionResultIdle;
  uint32_t& phase = k->zero_c;
  const uint32_t now = Now();
  const int32_t dt = static_cast<int32_t>(dt_);
  C_human* target = AsHuman(k->driver);
  S_vector door = KickDoorOf(*k);
  // Phases 1 and 2 come before the checks on driver and seat: once he is pulled out those checks
  // would fail and cut the wait short.
  if (phase == 1) {
    action_.start_time = now;
    phase = 2;
    return kActionResultRunSideB;
  }
  if (phase == 2) {
    if (target && target->car.transfer != 0 && enemy_.TurnTo(door, dt, true, false)) KeepMoving();
    return now - action_.start_time < kKickWaitMs ? kActionResultRunSideB : kActionResultDone;
  }
  if (!target) return kActionResultDone;
  const S_ai_memory_entry* e = enemy_.perception.memory.Find(target);
  if (!e || now - e->last_seen > kKickSeenWithinMs) return kActionResultDone;
  // An enemy who sits in a vehicle himself gets out first, and the approach starts only when he
  // has none.
  if (C_actor* own = enemy_.car.vehicle) {
    enemy_.UseActor(own, 2, 0, false);
    return kActionResultRunSideB;
  }
  C_car* car = AsCar(target->car.vehicle);
  if (!car || car != k->car) return kActionResultDone;
  // The target's seat number is checked against the car's own occupant, so nobody else is pulled
  // out in his place.
  const int32_t seat = target->car.seat;
  if (seat < 0 || seat >= car->GetSeatCount() || car->GetSeatOccupant(seat) != target)
    return kActionResultDone;
  S_vector door_now, door_dir;
  if (!car->GetSeatPoints(seat, &door_now, &door_dir, false)) return kActionResultDone;
  const S_vector p = Position();
  if ((ActionActorPosition(target) - p).LengthSquared() > k->far2) return kActionResultDone;

  const float d2 = FlatDistance2(p, door_now);
  const bool at_door = d2 < k->near2;
  // A car no longer usable while standing can be worked from up to 5 m off its door; otherwise he
  // must come within near2.
  const bool at_wreck = d2 < kKickWreckNear2 && !car->IsUsable(kUsableStanding);
  if (at_wreck && !at_door) {
    S_ai_action* found = nullptr;
    // At a wreck but not yet at the door, a fighting action already in the queue takes precedence
    // and this one ends.
    for (int32_t type : {kActionCloseFight, kActionRangeFight, kActionCoverFight, kActionFire,
                         kActionHuntDown})
      if (enemy_.actions.FindByType(type, &found, false)) return kActionResultDone;
  }
  if (at_door || at_wreck) {
    if (enemy_.TurnTo(door_now + door_dir, dt, true, false)) {
      KeepMoving();
    } else {
      enemy_.PullOutOccupant(car, seat);
      phase = 1;
    }
    return kActionResultRunSideB;
  }
  const auto plan = [&](bool replan) {
    PlanTo(k->path, door_now, k->planner_flags, replan);
    // The door is stored only when a path is planned, so the shift measured further down adds up
    // over the frames since then.
    SetKickDoor(*k, door_now);
    action_.start_time = now;
  };
  const auto turn = [&]() {
    if (enemy_.TurnTo(door_now, dt, true, false)) KeepMoving();
  };
  if (!VehiclePathValid(k->path)) {
    if (k->path && k->path->state == kPathBlocked) {
      plan(DiscardPath(k->path));
    } else if (action_.start_time != 0 && now - action_.start_time < kMoveCarRetryMs) {
      turn();
    } else {
      DiscardPath(k->path);
      plan(false);
    }
    return kActionResultRunSideB;
  }
  const S_vector moved = door_now - door;
  if (moved.LengthSquared() > k->near2) {
    DiscardPath(k->path);
    turn();
    // With the enemy more than 4 m off and the door shifted by more than 2 m, he only turns, and
    // the branch for a missing path plans once 1000 ms have passed. At 3 m off, the same shift is
    // planned anew after 400 ms.
    if (!(d2 > kKickFarFromDoor2 && moved.LengthSquared() > kKickDoorJumped2) &&
        now - action_.start_time > kKickReplanMs)
      plan(false);
    return kActionResultRunSideB;
  }
  if (!FollowPath(*k->path, true, true)) return kActionResultRunSideB;
  // The path has ended but he is not at the door, or the test above would have caught it, so he
  // plans again at once.
  if (k->path && k->path->state == kPathIdle)
    plan(false);
  else
    KeepMoving();
  return kActionResultRunSideB;
}

// ---- jumping out of the way of a car ----

int32_t C_action_frame::JumpFromCar() {
  auto* j = action_.Params<S_dodge_cars_params>();
  if (!j) return kActionResultIdle;
  if (action_.flags & kActionRequestFinishCar) return kActionResultDone;
  if (InVehicle()) return kActionResultRunSideB;
  const bool keep_watching = (j->word & 1u) != 0;
  const uint32_t now = Now();
  // A lasting watch looks for cars once in 1000 ms; zero in the stored time means it has not
  // looked yet. A single check skips the wait and ends the action either way.
  if (keep_watching && j->zero != 0 && now - j->zero < kDodgeCheckMs) return kActionResultRunAll;
  j->zero = now;
  C_actor* danger = DangerousCar();
  if (!danger) return keep_watching ? kActionResultRunAll : kActionResultDone;
  const S_vector facing = Facing();
  const S_vector travel = DodgeTravel(danger);
  // The angle between facing and the car's travel picks the jump: under 45 degrees it comes from
  // behind (324), over 135 from the front (322), otherwise from a side (328 or 326). The next
  // number up is for the other side of the car's line, so a frontal car gives 322 or 323.
  const float a = DodgeAngle(facing, travel);
  int32_t state;
  if (a < kQuarterTurn)
    state = 324;
  else if (a > kThreeEighthsTurn)
    state = 322;
  else
    state = AngleBetween2D(DodgeFlat(facing), DodgeFlat(travel)) > 0.0f ? 328 : 326;
  if (SignedLineDistance2D(DodgeFlat(enemy_.pos), DodgeFlat(ActionActorPosition(danger)), DodgeFlat(travel)) <
      0.0f)
    ++state;
  enemy_.obstacles.bumps.Reset();
  enemy_.anim.req_anim_state = state;
  enemy_.SetAnimState(0.0f, 1, 0);
  return keep_watching ? kActionResultRunSideB : kActionResultDone;
}

// The first car that comes at the enemy within its danger radius: the
// mission's cars first, then the traffic's. Only cars within the largest
// radius can be dangerous, so the moving-object grid gives them.
C_actor* C_action_frame::DangerousCar() const {
  // Must not be less than the root of the largest radius2 below, or the grid search would miss
  // cars that still count as dangerous.
  constexpr float kLargestDanger = 30.0f;  // √900
  std::vector<C_actor*> near;
  DodgeCarsNear(enemy_.pos, kLargestDanger, near);
  const S_vector facing = Facing();
  for (int32_t kind : {static_cast<int32_t>(kActorCar), static_cast<int32_t>(kActorTrafficCar)}) {
    for (C_actor* car : near) {
      if (car->type != kind) continue;
      const S_vector rel = enemy_.pos - ActionActorPosition(car);
      if (std::fabs(rel.y) > kDodgeHeight) continue;
      const float speed = VehicleActorSpeed(car);
      if (speed < kDodgeSpeed) continue;
      const float dist = rel.Length();
      // Leaves out cars more than 1.8 s away: at 10 m/s anything beyond 18 m.
      if (dist > kDodgeReach * speed) continue;
      const float angle = DodgeAngle(rel, DodgeTravel(car));
      // The sine gives how far the car's line passes from him. At 10 m an angle of 0.1 is a miss
      // of 1 m and dangerous, while 0.3 is almost 3 m and ignored.
      if (angle > kDodgeAngle || dist * std::sin(angle) >= kDodgeLane) continue;
      const float face = DodgeAngle(facing, DodgeFrameDir(car));
      float radius2 = kind == kActorCar ? (face < kQuarterTurn ? 540.0f : 900.0f)
                                        : (face < kQuarterTurn ? 200.0f : 400.0f);
      // Facing decides how early he reacts. For a mission car heading the same way as he faces,
      // 540 becomes 432, about 21 m; from the side 900 becomes 720, about 27 m; from the front it
      // stays 900, 30 m.
      if (face < kThreeEighthsTurn) radius2 *= kind == kActorCar ? 0.8f : 0.75f;
      if (dist * dist < radius2) return car;
    }
  }
  return nullptr;
}

// ---- banging on a car in the way ----

int32_t C_action_frame::BangOnCar() {
  auto* b = action_.Params<S_back_off_params>();
  if (!b) return kActionResultIdle;
  if (action_.flags & kActionRequestFinishCar) return kActionResultDone;
  C_actor* car = b->actor;
  if (!car) return kActionResultDone;
  uint32_t& phase = b->zeros[0];
  uint32_t& next_plan = b->zeros[1];
  const uint32_t now = Now();
  const int32_t dt = static_cast<int32_t>(dt_);
  const S_vector p = Position();
  const S_vector cp = ActionActorPosition(car);
  C_action_queue& q = enemy_.actions;
  // Phase 0 plans, 1 walks to the given point, 2 waits there facing the car, and 3 acts once the
  // car is within 4 m. Phase 3 does not lead back, so from there only a finish request or a
  // missing car ends the action.
  switch (phase) {
    case 0:
      DiscardPath(b->path);
      // A failed plan is tried again after 1500 ms; returning from phase 1 with a bad path waits
      // out the same time.
      if (static_cast<int32_t>(now - next_plan) >= 0) {
        if (PlanTo(b->path, b->position, b->word, true)) phase = 1;
        next_plan = now + kBangReplanMs;
      }
      return kActionResultRunSideB;
    case 1:
      // Nearness to the car comes before reaching the point, so he leaves the walk as soon as the
      // car is close.
      if ((cp - p).LengthSquared() < kBangNearCar2) {
        DiscardPath(b->path);
        phase = 3;
      } else if (FlatDistance2(p, b->position) < kBangAtPoint2) {
        phase = 2;
        DiscardPath(b->path);
      } else if (!VehiclePathValid(b->path)) {
        phase = 0;
      } else if (FollowPath(*b->path, true, false) && b->path && b->path->state != kPathIdle) {
        KeepMoving();
      }
      return kActionResultRunSideB;
    case 2:
      if ((cp - p).LengthSquared() < kBangNearCar2) {
        DiscardPath(b->path);
        phase = 3;
      } else if (enemy_.TurnTo(cp, dt, true, false)) {
        KeepMoving();
      }
      return kActionResultRunSideB;
    case 3: {
      S_vector d = cp - p;
      const float dist = d.Length();
      // Standing exactly on the car's position gives no direction; his own facing then stands in
      // and leads to the facing branch.
      const S_vector dir = dist > 1e-6f ? d * (1.0f / dist) : Facing();
      const float speed = VehicleActorSpeed(car);
      if (Facing().Dot(dir) > kBangFacingDot) {
        // He backs off from a car within 3 m that moves faster than 3 m/s, and from one above 8
        // m/s at whatever distance.
        if ((dist < 3.0f && speed > 3.0f) || speed > 8.0f) {
          q.PushSide(q.NewDodgeCarsAction(1, action_.id));
          enemy_.MoveBack();
          KeepMoving();
        }
        // Only when he squarely faces the car does he put the weapon away and bang, so the
        // animation does not play into empty air.
        if (!enemy_.TurnTo(cp, dt, true, false)) {
          enemy_.Holster();
          enemy_.SetAiming(false);
          enemy_.PlayAnim("BuseniNaDvere.Y3D", 1, 0);
        }
        KeepMoving();
      } else {
        if (enemy_.TurnTo(cp, dt, true, false)) KeepMoving();
        if (dist < 3.0f && speed > 9.0f) {
          q.PushSide(q.NewDodgeCarsAction(1, action_.id));
          // The sign tells on which side of his facing the car lies and so which way he steps
          // aside.
          if (d.Dot(CrossUp(Facing())) > 0.0f)
            enemy_.StrafeLeft(true);
          else
            enemy_.StrafeRight(true);
        }
      }
      return kActionResultRunSideB;
    }
    default: return kActionResultIdle;
  }
}
