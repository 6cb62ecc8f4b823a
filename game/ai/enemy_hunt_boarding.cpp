// Hunt sub-states 4 and 8: the hunters get into their hunt car (4, when the
// hunt takes to the car) or back into it (8, when they have nothing left to
// do on foot), each at the seat of its place in the hunt; an occupant of
// that seat is pulled out first.
#include <cmath>

#include "game/ai/enemy.h"
#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

C_mission* BoardingMission() { return g_game ? g_game->GetMission() : nullptr; }

constexpr int32_t kBoardSubState = 4;
constexpr int32_t kBackToCarSubState = 8;
constexpr float kBoardDoorReach2 = 0.5f;
constexpr float kBoardStandingSpeed = 0.5f;
constexpr float kBoardLevelTolerance = 0.5f;
constexpr float kBoardArrival = 0.3f;
constexpr float kBoardFarLimit = 100.0f;
constexpr float kBackFarLimit = 250.0f;
constexpr uint32_t kBoardEntryMode = 3;
constexpr uint32_t kBackEntryMode = 2;
constexpr uint32_t kBoardPlanner = 3;
constexpr float kKickFarDistance = 50.0f;
constexpr float kBackFireRange = 10.0f;
constexpr uint32_t kBoardMoveFailed = 0x4;  // the walk to the seat gave up (its entry mode)
// Seat hints of the hunt's flag word: a forced try of the own seat, and the
// neighbour taken instead, for even and odd seats.
constexpr uint32_t kHintTryEven = 0x40, kHintNextEven = 0x10;
constexpr uint32_t kHintTryOdd = 0x20, kHintPrevOdd = 0x08;
// The hunt's flag set when the police pursue its target and the member
// perceived the target lately.
constexpr uint32_t kHuntPoliceSighting = 0x2;
constexpr uint32_t kPoliceSightingHuntMs = 400;
constexpr uint32_t kPoliceSightingMemoryMs = 5000;
// Hunt states on foot (and ended) in which the boarding has nothing to do.
bool BoardingHuntOnFoot(int32_t state) { return state == 1 || state == 3 || state == 5 || state == 7; }

float BoardingCarSpeed(const C_car* car) { return car ? std::fabs(car->vehicle.GetSpeed()) : 0.0f; }

S_vector BoardingPos(const C_actor* a) {
  return a && a->GetFrame() ? a->GetFrame()->GetWorldPos() : (a ? a->pos : S_vector(0, 0, 0));
}

// A seat is usable when the car has it and its door points can be had.
bool BoardingSeatUsable(const C_car* car, int32_t seat) {
  S_vector door, dir;
  return seat >= 0 && seat < car->GetSeatCount() && car->GetSeatPoints(seat, &door, &dir, false);
}

// The seat of the enemy's place in the hunt, after the hunt's seat hints.
int32_t BoardingSeat(S_hunt& hunt, const C_enemy& e, const C_car* car) {
  int32_t seat = C_hunt_manager::IndexOfMember(hunt, &e);
  if (seat == kHuntNoMember) return seat;
  const bool even = (seat & 1) == 0;
  const uint32_t force = even ? kHintTryEven : kHintTryOdd;
  const uint32_t other = even ? kHintNextEven : kHintPrevOdd;
  const int32_t neighbour = even ? seat + 1 : seat - 1;
  if (hunt.flags & force) {
    hunt.flags &= ~force;
    if (!BoardingSeatUsable(car, seat)) {
      if (BoardingSeatUsable(car, neighbour))
        hunt.flags |= other;
      else
        hunt.flags &= ~(kHintNextEven | kHintPrevOdd);
    }
  }
  return (hunt.flags & other) ? neighbour : seat;
}

}  // namespace

void C_enemy::TickHuntBoarding(uint32_t dt) {
  const int32_t sub = state.sub_state;
  const int32_t ms = static_cast<int32_t>(dt);
  Perceive();
  if (sub == kBoardSubState) SetCrouch(false);
  if (!IsReady()) return;
  SetCrouch(false);
  C_mission* mission = BoardingMission();
  C_hunt_manager* hunts = mission ? &mission->hunts : nullptr;
  S_hunt* hunt = hunts ? hunts->FindHuntById(static_cast<uint32_t>(state.hunt_parameter)) : nullptr;

  if (sub == kBoardSubState) {
    if (!hunt) {
      GiveUpHunt();
      return;
    }
    if (BoardingHuntOnFoot(hunt->state)) {
      hunts->ReportBoarded(*hunt, this, false);
      return;
    }
    if (!hunt->car) hunts->ChooseCar(*hunt);
  } else if (!hunt || !hunt->car) {
    actions.Clear(false);
    OnEvent(this, kAiEventTargetLost);
    return;
  }
  C_car* hunt_car = hunt->car;

  // The police pursue the target, and the hunt and this member have seen it
  // lately: the hunt's hunters regroup. Not an ended hunt: the sighting it
  // still holds is the one it had when it gave up, and re-opened on that it
  // would only give up again.
  if (sub == kBackToCarSubState && hunt->target && hunt->state != kHuntEnded) {
    const uint32_t now = mission->GetTime();
    const S_ai_memory_entry* entry = perception.memory.Find(hunt->target);
    if (mission->police.GetSuspectPursuitState(hunt->target) != 0 &&
        now - hunt->last_seen < kPoliceSightingHuntMs && entry &&
        (now - entry->last_seen < kPoliceSightingMemoryMs ||
         now - entry->last_heard < kPoliceSightingMemoryMs))
      hunt->flags |= kHuntPoliceSighting;
  }

  if (car.vehicle) {
    const int32_t seat = C_hunt_manager::IndexOfMember(*hunt, this);
    const C_human* holder = hunt_car ? hunt_car->GetSeatOccupant(seat) : nullptr;
    const bool in_hunt_car = hunt_car && car.vehicle == hunt_car;
    if (in_hunt_car && holder && holder != this) ChangeSeat();
    if (sub == kBoardSubState) {
      state.sub_state = hunt->state == 0 ? 3 : 6;
      actions.Clear(false);
      return;
    }
    if (hunt->state == kHuntEnded) {
      if (in_hunt_car && hunt_car->GetSeatOccupant(seat) == this)
        state.state_flags |= kEnemyStateFinished;
      else if (C_car* ride = AsCar(car.vehicle); ride && BoardingCarSpeed(ride) < kBoardStandingSpeed)
        UseActor(ride, 2, 0, false);
    } else if (hunt->state == 0 && hunt->target &&
               !(actions.CurrentBase() && actions.CurrentBase()->type == kActionFire)) {
      actions.ReplaceAll(actions.NewFireAction(hunt->target, kBackFireRange, 0, 0));
    }
    RunActions(ms);
    voice.Update();
    return;
  }

  // On foot: to the door of the seat and in.
  const bool boarding = sub == kBoardSubState;
  const int32_t seat = hunt_car ? BoardingSeat(*hunt, *this, hunt_car) : kHuntNoMember;
  if (!boarding && seat == kHuntNoMember) {
    OnEvent(this, kAiEventTargetLost);
    return;
  }
  if (!hunt_car) {
    // No car to board: the hunt goes on on foot.
    hunts->ReportBoarded(*hunt, this, false);
    return;
  }
  S_vector door, door_dir;
  const float far = boarding ? kBoardFarLimit : kBackFarLimit;
  const uint32_t mode = boarding ? kBoardEntryMode : kBackEntryMode;
  const auto walk_to_seat = [&] {
    S_ai_action_ptr move = actions.NewMoveToCarAction(hunt_car, far, kBoardArrival, seat, mode,
                                                      kBoardPlanner, nullptr, 0);
    const uint32_t id = move->id;
    actions.ReplaceAll(std::move(move));
    if (boarding) actions.PushSide(actions.NewDodgeCarsAction(1, id));
  };
  if (!hunt_car->GetSeatPoints(seat, &door, &door_dir, false)) {
    if (boarding) {
      walk_to_seat();
      RunActions(ms);
    } else {
      OnEvent(this, kAiEventTargetLost);
    }
    return;
  }
  const S_vector own = BoardingPos(this);
  S_vector gap = door - own;
  if (boarding || std::fabs(gap.y) <= kBoardLevelTolerance) gap.y = 0.0f;
  S_ai_action* current = actions.CurrentBase();
  if (gap.LengthSquared() < kBoardDoorReach2 && BoardingCarSpeed(hunt_car) < kBoardStandingSpeed) {
    C_human* holder = hunt_car->GetSeatOccupant(seat);
    if (!holder) {
      UseActor(hunt_car, 1, seat, false);
    } else {
      const auto* kick = current && current->type == kActionKickDriver
                             ? current->Params<S_kick_driver_params>()
                             : nullptr;
      if (!kick || (!boarding && kick->driver != holder))
        actions.ReplaceAll(actions.NewKickDriverAction(holder, kKickFarDistance, kBoardArrival,
                                                       kBoardPlanner, nullptr, 0));
    }
  } else if (boarding) {
    const auto* walk = current && current->type == kActionMoveToCar
                           ? current->Params<S_move_to_car_params>()
                           : nullptr;
    if (!walk || walk->car != hunt_car || walk->seat != seat) walk_to_seat();
  } else {
    const auto* walk = current && current->type == kActionMoveToCar
                           ? current->Params<S_move_to_car_params>()
                           : nullptr;
    const bool kicking = current && current->type == kActionKickDriver;
    if (walk && walk->car == hunt_car && walk->seat == seat) {
      if (walk->entry_mode & kBoardMoveFailed) {
        hunts->ReportBoarded(*hunt, this, false);
        return;
      }
    } else if (!kicking) {
      walk_to_seat();
    }
  }
  RunActions(ms);
  voice.Update();
}
