// The enemy dialect's commands that last many program steps: getting into
// and out of cars, handing a car to the chase manager, passing a door, riding
// a train and leaving it, each keeping its phase in the command step word;
// and the one-step watch test.
#include <cmath>
#include <vector>

#include "game/ai/ai_sight.h"
#include "game/ai/enemy_dialect_steps.h"
#include "game/ai/enemy_keywords.h"
#include "game/navigation/collision_world.h"
#include "game/objects/door.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

// Null while there is no game, so callers have to test the result before using it.
C_mission* PhaseMission() { return g_game ? g_game->GetMission() : nullptr; }

// The two speed limits are compared with CarSpeed, which has no sign. Getting in needs a slower
// car (at most 0.1) than getting out (below 0.5).
constexpr float kCarRolling = 0.1f;
constexpr float kCarTooFastToLeave = 0.5f;
// A name ending in 2 holds a squared distance, to be compared with LengthSquared: 9 means 3 units,
// 0.25 means 0.5 and 0.04 means 0.2. kDoorReach is a plain distance and is squared where it is
// used.
constexpr float kCarReach2 = 9.0f;
constexpr float kDoorReach = 1.0f;
constexpr float kTrainEntryReach2 = 0.25f;
constexpr float kTrainStepOff2 = 1.0f;
constexpr float kTrainExitReach2 = 0.04f;
// The cast wraps -13 to 65523 in 16 bits.
constexpr uint16_t kTrainPlanner = static_cast<uint16_t>(-13);
constexpr uint32_t kTrainWalkDelayMs = 1000;
constexpr float kEyeRise = 1.5f;
constexpr uint32_t kWatchObjectMask = 0x348d02;

float PhaseDot(const S_vector& a, const S_vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The horizontal unit vector, or an axis for one too short to normalise.
S_vector PhaseFlatUnit(S_vector v) {
  v.y = 0.0f;
  // Below a length of 0.0001 the division would be unreliable, so an axis is chosen by sign
  // instead: (-0.00005, 0, 0) gives (-1, 0, 0). A vector with no horizontal part at all gives (0,
  // 1, 0), which is not horizontal.
  if (PhaseDot(v, v) >= 1e-8f) return v * (1.0f / std::sqrt(PhaseDot(v, v)));
  if (v.x != 0.0f) return S_vector(v.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
  if (v.z != 0.0f) return S_vector(0.0f, 0.0f, v.z > 0.0f ? 1.0f : -1.0f);
  return S_vector(0.0f, 1.0f, 0.0f);
}

// Like PhaseFlatUnit but with the height kept. A zero vector gives (0, 1, 0), so the result has
// unit length even then.
S_vector PhaseUnit(const S_vector& v) {
  const float len2 = PhaseDot(v, v);
  if (len2 >= 1e-8f) return v * (1.0f / std::sqrt(len2));
  if (v.x != 0.0f) return S_vector(v.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
  if (v.z != 0.0f) return S_vector(0.0f, 0.0f, v.z > 0.0f ? 1.0f : -1.0f);
  return S_vector(0.0f, 1.0f, 0.0f);
}

// A vehicle that is still pending counts too, so UseCar does not start a second boarding while the
// first is under way.
bool InACar(const C_enemy& e) { return e.car.vehicle || e.car.pending_vehicle; }

// The sign is dropped so that a car rolling backwards counts as moving.
float CarSpeed(C_car* car) { return std::fabs(car->GetVehicle().GetSpeed()); }

// Called again on each step while it returns kStay. It keeps no phase of its own: what the enemy's
// car fields and IsReady say decides whether to start, wait or finish. A valid car index means
// getting in, any other getting out.
E_dialect_end UseCar(C_enemy& e, const S_enemy_args& b) {
  const int32_t seat = b.w[1];
  if (e.IsActIndex(b.w[0])) {
    // Tested before the car is looked up, so an enemy already in some car finishes here once it is
    // ready, whichever car the command names.
    if (InACar(e)) {
      if (!e.IsReady()) return E_dialect_end::kStay;
      dbgPrintf("C_enemy::Execute(%s): USECAR, seated in %s", e.GetFrame() ? e.GetFrame()->GetName() : "",
                e.car.vehicle && e.car.vehicle->GetFrame() ? e.car.vehicle->GetFrame()->GetName() : "");
      return E_dialect_end::kMoveOn;
    }
    C_car* car = AsCar(e.act[static_cast<size_t>(b.w[0])]);
    if (!car) return E_dialect_end::kStay;
    // A taken seat ends the command instead of waiting for it to become free; a rolling car,
    // below, is waited for.
    if (car->GetSeatOccupant(seat)) return E_dialect_end::kMoveOn;
    if (CarSpeed(car) > kCarRolling) return E_dialect_end::kStay;
    // Boarding starts only from less than 3 units away: 2.9 gives 8.41 and passes. Farther off the
    // program goes on without the car, as this command does not walk there.
    if ((DialectActorPos(car) - DialectEnemyPos(e)).LengthSquared() >= kCarReach2)
      return E_dialect_end::kMoveOn;
    e.UseActor(car, 1, seat, false);
    return E_dialect_end::kStay;
  }
  if (!e.IsReady()) return E_dialect_end::kStay;
  C_car* car = e.GetCar();
  // Having no car is both the answer for an enemy on foot and the way a finished exit ends on a
  // later call.
  if (!car || e.car.pending_vehicle) return E_dialect_end::kMoveOn;
  if (CarSpeed(car) >= kCarTooFastToLeave) return E_dialect_end::kStay;
  dbgPrintf("C_enemy::Execute(%s): USECAR, gets out of %s",
            e.GetFrame() ? e.GetFrame()->GetName() : "",
            car->GetFrame() ? car->GetFrame()->GetName() : "");
  e.UseActor(car, 2, 0, false);
  return E_dialect_end::kStay;
}

// Checks the car and its goal, hands the car to the chase manager once, then asks for its state on
// every call until the drive ends. The checks run on each call, so a car or target that disappears
// also stops the polling.
E_dialect_end Chase(C_enemy& e, int32_t code, const S_enemy_args& b) {
  C_mission* mission = PhaseMission();
  if (!mission) return E_dialect_end::kStay;
  C_car* car = nullptr;
  S_vector point(0.0f, 0.0f, 0.0f);
  if (code == EOP_CAR_MOVETO) {
    if (!e.IsActIndex(b.w[0]) || !e.IsFrmIndex(b.w[1])) return E_dialect_end::kStay;
    car = AsCar(e.act[static_cast<size_t>(b.w[0])]);
    // The enemy must be sitting in the very car named; otherwise the command is skipped.
    if (!car || car != e.GetCar()) return E_dialect_end::kMoveOn;
    Y3D_frame* f = DialectFrame(e, b.w[1]);
    if (!f) return E_dialect_end::kStay;
    point = f->GetWorldPos();
  } else {
    car = AsCar(DialectActor(e, b.w[0]));
    if (!car || !DialectActor(e, b.w[1])) return E_dialect_end::kStay;
    if (code == EOP_CAR_ESCAPE) {
      Y3D_frame* f = DialectFrame(e, b.w[2]);
      if (!f) return E_dialect_end::kStay;
      point = f->GetWorldPos();
    }
  }
  C_chase_manager& chase = mission->chase;
  uint32_t& step = e.body_pose.move_words[0];
  // The step word is 1 once the car has been handed over. Without this test the car would be added
  // again on every call. Paths that move on set it back to 0 for the next command that uses the
  // word.
  if (step != 1) {
    // For CAR_MOVETO w[1] is a frame index, so this value means nothing there and that branch does
    // not pass it on.
    C_actor* target = DialectActor(e, b.w[1]);
    if (code == EOP_CAR_HUNT)
      chase.AddCar(car, target, static_cast<uint32_t>(b.w[2]), static_cast<uint32_t>(b.w[3]), point, static_cast<float>(b.w[4]) * 0.01f);
    else if (code == EOP_CAR_ESCAPE)
      chase.AddCarFollowRoute(car, target, point, b.w[3], b.f[0], b.f[1], b.f[2]);
    else
      chase.AddCarToPoint(car, point, 1, b.w[3] != 0, static_cast<uint32_t>(b.w[4]));
    step = 1;
  }
  // Only a hunt reports a verdict, and only into a valid variable: manager states 1, 2 and 3 store
  // 0, 1 and 2.
  const auto result = [&](float value) {
    if (code == EOP_CAR_HUNT && e.IsFltIndex(b.w[5])) e.SetFlt(b.w[5], value);
  };
  switch (chase.GetCarState(car)) {
    case 1:
      chase.RemoveCar(car);
      step = 0;
      result(0.0f);
      return E_dialect_end::kMoveOn;
    case 2:
      chase.RemoveCar(car);
      car->SetDriverFlag(1);
      result(1.0f);
      return E_dialect_end::kStay;
    case 3:
      chase.RemoveCar(car);
      e.OnDeath();
      step = 0;
      result(2.0f);
      return E_dialect_end::kMoveOn;
    default: return E_dialect_end::kStay;
  }
}

// kEnemyInDoor marks a passage in progress and the step word holds its phase: 0 walks up and
// opens, 1 waits for the open door and walks through, 2 turns back, 3 closes, 4 waits and
// finishes. Each way out must clear both, or the next door command would start in the middle.
E_dialect_end EnterDoor(C_enemy& e, const S_enemy_args& b) {
  uint32_t& flags = e.state.behaviour_flags;
  uint32_t& phase = e.body_pose.move_words[0];
  C_actor* actor = DialectActor(e, b.w[0]);
  C_door* door = AsDoor(actor);
  if (!(flags & kEnemyInDoor)) {
    if (!door) return E_dialect_end::kMoveOn;
    if (!DialectStartWalk(e, DialectActorPos(door))) return E_dialect_end::kMoveOn;
    phase = 0;
    flags |= kEnemyInDoor;
    return E_dialect_end::kStay;
  }
  // A passage left half way and taken up again by a command without its door ends.
  if (!door) {
    flags &= ~kEnemyInDoor;
    flags |= kEnemyMoveEnded;
    phase = 0;
    return E_dialect_end::kMoveOn;
  }
  const S_vector at = DialectActorPos(door);
  // Read once before the switch, so a walk or turn started in this call is judged on the next one.
  const bool idle = (flags & kEnemyMoveEnded) != 0;
  switch (phase) {
    case 0: {
      S_vector d = at - DialectEnemyPos(e);
      // Height is dropped, so only the horizontal distance to the door decides the arrival.
      d.y = 0.0f;
      if (PhaseDot(d, d) >= kDoorReach * kDoorReach) return E_dialect_end::kStay;
      DialectDropPath(e);
      // A closed door is used and the phase stays 0. Later calls come back here until the state
      // has changed; phase 1 then waits until the door is fully open.
      if (door->GetState() == kDoorClosed) {
        e.UseActor(door, 0, 0, false);
        return E_dialect_end::kStay;
      }
      e.state.move_mode = 0;
      DialectStartTurn(e, at);
      phase = 1;
      return E_dialect_end::kStay;
    }
    case 1: {
      if (!idle || door->GetState() != kDoorOpen) return E_dialect_end::kStay;
      // The goal is one unit beyond the door on the line from the enemy: from (0, 0, 0) with the
      // door at (0.8, 0, 0) it is (1.8, 0, 0).
      const S_vector past = at + PhaseFlatUnit(at - DialectEnemyPos(e));
      if (!DialectStartWalk(e, past)) {
        flags |= kEnemyMoveEnded;
        flags &= ~kEnemyInDoor;
        phase = 0;
        return E_dialect_end::kMoveOn;
      }
      // Phases 2 and 3 exist only for closing the door; without CLOSE the passage goes straight to
      // the final wait.
      phase = b.w[1] ? 2 : 4;
      return E_dialect_end::kStay;
    }
    case 2:
      if (!idle) return E_dialect_end::kStay;
      // The enemy is past the door now and has to face it again before using it.
      DialectStartTurn(e, at);
      phase = 3;
      return E_dialect_end::kStay;
    case 3:
      if (!idle) return E_dialect_end::kStay;
      e.UseActor(door, 0, 0, false);
      phase = 4;
      return E_dialect_end::kStay;
    case 4:
      if (!idle) return E_dialect_end::kStay;
      flags &= ~kEnemyInDoor;
      phase = 0;
      return E_dialect_end::kMoveOn;
    default: return E_dialect_end::kStay;
  }
}

// Returns the first train in the actor list that stands in a station within reach, not the nearest
// one. reach2 is already squared by the parser.
C_railway* TrainInReach(C_enemy& e, float reach2) {
  if (!g_game) return nullptr;
  const S_vector own = DialectEnemyPos(e);
  for (C_actor* a : g_game->GetActors()) {
    if (!a || a->type != kActorRailway) continue;
    auto* train = static_cast<C_railway*>(a);
    if (train->IsInStation() && (DialectActorPos(train) - own).LengthSquared() < reach2)
      return train;
  }
  return nullptr;
}

// The first part looks for a train on each call until one is in reach and has an entry. After that
// the step word leads through walking to the entry, boarding, stepping forward, turning and
// letting go of the train.
E_dialect_end UseRailway(C_enemy& e, const S_enemy_args& b) {
  uint32_t& flags = e.state.behaviour_flags;
  uint32_t& phase = e.body_pose.move_words[0];
  C_railway* train = static_cast<C_railway*>(e.dialect.rail_vehicle);
  if (!(flags & kEnemyOnTrain) || !train) {
    train = TrainInReach(e, b.f[0]);
    S_vector entry;
    if (!train || !train->FindEntry(&e, &entry, nullptr, nullptr)) return E_dialect_end::kStay;
    e.body_pose.move_point = entry;
    // Counted as soon as the walk begins and taken back in phase 1. The flag set below keeps later
    // calls out of this part, so the rider is added once.
    train->AddRider();
    e.dialect.rail_vehicle = train;
    phase = 0;
    // Without a route the scripted walk plans again to the entry a little later.
    if (!DialectStartWalk(e, entry, kTrainPlanner)) {
      e.state.walk_target = entry;
      e.state.replan_time = (PhaseMission() ? PhaseMission()->GetTime() : 0) + kTrainWalkDelayMs;
    }
    e.state.move_mode = 1;
    // Phase 0 reads this flag as arrival, so a flag left from an earlier walk would make the enemy
    // board from where it stands.
    flags &= ~kEnemyMoveEnded;
    flags |= kEnemyOnTrain;
    return E_dialect_end::kStayNoTime;
  }
  const S_vector own = DialectEnemyPos(e);
  switch (phase) {
    case 0:
      // Either is enough: the walk has ended, wherever that was, or the entry is less than 0.5
      // units away.
      if (!(flags & kEnemyMoveEnded) &&
          (own - e.body_pose.move_point).LengthSquared() >= kTrainEntryReach2)
        return E_dialect_end::kStay;
      // Path, pending turn and movement are all dropped before boarding, so no unfinished walk
      // goes on during the use of the train.
      DialectDropPath(e);
      flags &= ~kEnemyTurnPending;
      e.state.move_mode = 0;
      flags |= kEnemyMoveEnded;
      e.UseActor(train, 1, 0, false);
      phase = 1;
      return E_dialect_end::kStay;
    case 1:
      if (!e.IsReady()) return E_dialect_end::kStay;
      train->RemoveRider();
      // Remembers where the enemy stands after boarding; phase 2 measures its steps from here and
      // stops after more than one unit.
      e.body_pose.move_point = own;
      phase = 2;
      return E_dialect_end::kStay;
    case 2:
      e.MoveForward(false);
      if ((own - e.body_pose.move_point).LengthSquared() > kTrainStepOff2) {
        e.Stop();
        phase = 3;
      }
      return E_dialect_end::kStay;
    case 3:
      e.StartTurn();
      phase = 4;
      return E_dialect_end::kStay;
    case 4:
      if (e.IsReady()) phase = 5;
      return E_dialect_end::kStay;
    case 5:
      // Pointer, phase and flag are cleared together, because the test at the top takes the flag
      // and the pointer as a ride still in progress.
      e.dialect.rail_vehicle = nullptr;
      e.Stop();
      phase = 0;
      flags &= ~kEnemyOnTrain;
      return E_dialect_end::kMoveOn;
    default: return E_dialect_end::kStay;
  }
}

// Phase 0 waits for a station and finds the exit, 1 turns to it, 2 walks there and starts getting
// off, 3 waits until that is done. The elapsed time is needed for the turning.
E_dialect_end ExitRailway(C_enemy& e, uint32_t elapsed) {
  uint32_t& phase = e.body_pose.move_words[0];
  C_actor* vehicle = e.car.vehicle;
  // The type is checked before the cast, since car.vehicle may be something other than a train.
  auto* train =
      vehicle && vehicle->type == kActorRailway ? static_cast<C_railway*>(vehicle) : nullptr;
  // From phase 1 on the train comes from rail_vehicle, so the command still knows it if
  // car.vehicle changes while the enemy gets off.
  if (phase != 0) train = static_cast<C_railway*>(e.dialect.rail_vehicle);
  const int32_t dt = static_cast<int32_t>(elapsed);
  switch (phase) {
    case 0:
      if (!train) return E_dialect_end::kMoveOn;
      if (!train->IsInStation()) return E_dialect_end::kStay;
      // Matched by the RemoveRider in phase 3.
      train->AddRider();
      train->FindEntry(&e, &e.body_pose.move_point, &e.body_pose.move_aim, nullptr);
      e.dialect.rail_vehicle = train;
      phase = 1;
      return E_dialect_end::kStay;
    case 1:
      if (e.TurnTo(e.body_pose.move_point, dt, true, true)) return E_dialect_end::kStay;
      e.Stop();
      phase = 2;
      return E_dialect_end::kStay;
    case 2:
      // The aim is corrected before each step forward; while a turn is still going on the enemy
      // does not advance.
      if (e.TurnTo(e.body_pose.move_point, dt, true, true)) return E_dialect_end::kStay;
      e.MoveForward(false);
      if ((DialectEnemyPos(e) - e.body_pose.move_point).LengthSquared() < kTrainExitReach2) {
        phase = 3;
        if (train) e.UseActor(train, 2, 0, false);
      }
      return E_dialect_end::kStay;
    case 3:
      if (!e.IsReady()) return E_dialect_end::kStay;
      e.dialect.rail_vehicle = nullptr;
      if (train) train->RemoveRider();
      phase = 0;
      return E_dialect_end::kMoveOn;
    default: return E_dialect_end::kStay;
  }
}

// Whether something hides the point from the eye: static geometry, or a
// moving object that is not one of the skipped ones (cars, doors and trains
// only with their solid visuals).
bool LineBlocked(const S_vector& eye, const S_vector& to, const C_actor* watcher,
                 const C_actor* watched, const C_actor* skip_a, const C_actor* skip_b) {
  C_mission* mission = PhaseMission();
  // Without a mission there is no collision world to ask, and the point counts as visible.
  if (!mission) return false;
  C_collision_world& world = mission->collision_world;
  const S_vector dir = to - eye;
  // Static geometry is enough to decide, so the objects are collected only when it leaves the line
  // free.
  if (world.TestLineStatic(&eye, &dir, nullptr, nullptr, 0)) return true;
  std::vector<S_coll_volume*> on_line;
  world.CollectObjectsOnLine(&eye, &dir, on_line, kWatchObjectMask);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  for (const S_coll_volume* v : on_line) {
    const C_actor* owner = v->owner;
    // The line starts at the watcher and ends at the watched, so their own volumes must not count
    // as cover.
    if (!owner || owner == watcher || owner == watched) continue;
    if (owner == skip_a || owner == skip_b) continue;
    // For these types the volume on the line is only a hint. The ray against the model decides,
    // and a miss goes on to the next volume.
    if (owner->type == kActorCar || owner->type == kActorDoor || owner->type == kActorRailway) {
      S_y3d_ray_hit hit;
      if (scene && owner->GetFrame() &&
          scene->RayTest(eye, dir, owner->GetFrame(), Y3DRAY_IGNORE_ALPHA, &hit))
        return true;
      continue;
    }
    return true;
  }
  return false;
}

// Multiplies how directly the watcher faces the target by how much of it can be seen. People are
// tested bone by bone, other actors by the centre of their box. A missing frame or too great a
// distance gives 0.
float WatchValue(C_actor* watcher, C_actor* watched, float max_distance) {
  Y3D_frame* model = watcher->GetFrame();
  Y3D_frame* seen_model = watched->GetFrame();
  if (!model || !seen_model) return 0.0f;
  Y3D_frame* neck = model->FindChildFrame("Neck");
  // A model without a neck frame gets an eye 1.5 units above its origin.
  const S_vector eye = neck ? neck->GetWorldPos() : model->GetWorldPos() + S_vector(0, kEyeRise, 0);
  const S_vector view = PhaseUnit(neck ? neck->GetWorldDir() : model->GetWorldDir());
  const C_human* watcher_human = AsHuman(watcher);
  const C_human* watched_human = AsHuman(watched);
  // The vehicles of both sides are left out of the line test, so the car someone sits in does not
  // hide the view.
  const C_actor* watcher_car = watcher_human ? watcher_human->car.vehicle : nullptr;
  if (watched->type == kActorPlayer || watched->type == kActorEnemy) {
    const S_vector v = seen_model->GetWorldPos() - model->GetWorldPos();
    const float d = std::sqrt(PhaseDot(v, v));
    if (d > max_distance) return 0.0f;
    // The cosine of the angle to the view: near 1 straight ahead, 0 to the side, negative behind.
    // The small addition avoids a division by zero when both stand in one place.
    const float c = PhaseDot(v * (1.0f / (d + 0.0001f)), view);
    const C_actor* watched_car = watched_human ? watched_human->car.vehicle : nullptr;
    float sum = 0.0f;
    for (const S_sight_part& part : kSightPartTable) {
      Y3D_frame* bone = seen_model->FindChildFrame(part.bone);
      if (!bone) continue;
      if (!LineBlocked(eye, bone->GetWorldPos(), watcher, watched, watcher_car, watched_car))
        sum += part.weight;
    }
    // With every part hidden the value is still c, so only a threshold above 1 demands a visible
    // part. With visible weights of 0.5 and c = 0.5 the result is 0.75.
    return (1.0f + sum) * c;
  }
  const S_matrix& m = seen_model->GetWorldMatrix();
  const S_y3d_box& box = seen_model->hr_box;
  // The middle of the box is found in model space and then moved to the world: corners (0, 0, 0)
  // and (2, 4, 2) give (1, 2, 1) before the matrix.
  const S_vector point = ((box.min + box.max) * 0.5f) * m;
  const S_vector v = point - eye;
  const float d = std::sqrt(PhaseDot(v, v));
  if (d > max_distance) return 0.0f;
  const float c = PhaseDot(v * (1.0f / (d + 0.0001f)), view);
  return LineBlocked(eye, point, watcher, watched, watcher_car, nullptr) ? 0.0f : c;
}

E_dialect_end Watch(C_enemy& e, const S_enemy_args& b) {
  C_actor* watcher = DialectActor(e, b.w[0]);
  C_actor* watched = DialectActor(e, b.w[1]);
  if (!e.IsFltIndex(b.w[2])) return E_dialect_end::kMoveOn;
  // A missing actor counts as value 0, which still passes when the threshold is zero or negative.
  const float value = watcher && watched ? WatchValue(watcher, watched, b.f[1]) : 0.0f;
  e.SetFlt(b.w[2], value >= b.f[0] ? 1.0f : 0.0f);
  return E_dialect_end::kMoveOn;
}

}  // namespace

// The result tells the caller whether the command stays for another step or the program moves on.
// A code that is not handled here moves on, so it cannot hold up the program.
E_dialect_end RunDialectPhase(C_enemy& e, int32_t code, const S_enemy_args& b,
                              uint32_t elapsed_ms) {
  switch (code) {
    case EOP_USECAR: return UseCar(e, b);
    case EOP_CAR_HUNT:
    case EOP_CAR_ESCAPE:
    case EOP_CAR_MOVETO: return Chase(e, code, b);
    case EOP_ENTER_DOOR: return EnterDoor(e, b);
    case EOP_USE_RAILWAY: return UseRailway(e, b);
    case EOP_EXIT_RAILWAY: return ExitRailway(e, elapsed_ms);
    case EOP_WATCH: return Watch(e, b);
    default: return E_dialect_end::kMoveOn;
  }
}
