// The hunts: creation, the per-hunt update (members, car, chase, sightings,
// state rules, car phase), level changes, arrests and removal.
#include "game/ai/hunt_manager.h"

#include <algorithm>
#include <bit>

#include "game/ai/ai_car_crews.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/city/chase_manager.h"
#include "game/city/traffic_car.h"
#include "game/city/police_manager.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

// Squared distances.
constexpr float kHuntNear2 = 400.0f;        // 20 m
constexpr float kHuntPhone2 = 1600.0f;      // 40 m
constexpr float kHuntBackToCar2 = 2500.0f;  // 50 m
constexpr float kHuntStayOnFoot2 = 6400.0f; // 80 m
constexpr float kHuntGiveUp2 = 22500.0f;    // 150 m
constexpr float kHuntVeryFar2 = 40000.0f;   // 200 m
constexpr float kHuntWitness2 = 100.0f;     // 10 m
// A refresh mark is set again once this period has passed; UpdateHunt compares it with strict
// less-than, so it falls on the first tick after the 3 s.
constexpr uint32_t kHuntRefreshMs = 3000;
constexpr uint32_t kHuntSeenMs = 2000;
constexpr uint32_t kHuntStuckMs = 10000;
constexpr uint32_t kHuntCallGapMs = 3000;
// Added to the next call time for each member that finds a phone, on top of the plain gap. Two
// callers in one round put the next round off by 3000 + 2 * 10000 = 23000 ms.
constexpr uint32_t kHuntCallCostMs = 10000;
constexpr uint32_t kHuntAlertMs = 60000;
constexpr int kHuntAlertSpreadMs = 15000;
constexpr float kHuntStandingSpeed = 0.5f;
constexpr float kHuntParkedSpeed = 1.0f;
constexpr float kHuntWalkingSpeed = 1.4f;
constexpr float kHuntArrivedTag = 10.0f;
constexpr uint32_t kHuntSawActionMs = 400;

// Chase flags and time limits (s; the second when handed again) of the car states.
struct S_hunt_chase {
  // limit_again replaces limit when HandToChase is called with again set, so a car that comes back
  // into the chase in state 4 gets 23 s instead of 30 s.
  uint32_t flags, limit, limit_again;
};
// State 0 takes the default row, as does any state other than 2 and 4. EscalateToLevel3 and
// EscalateToLevel2 write the first-time values for states 0 and 4 out by hand, so a change here
// has to be repeated there.
S_hunt_chase HuntChaseOf(int32_t state) {
  switch (state) {
    case 2: return {0x800, 15, 15};
    case 4: return {0x200, 30, 23};
    default: return {0x400, 60, 40};
  }
}
// The hunting mode given to the members in each state (car, foot).
int32_t HuntMode(int32_t state) {
  // Indexed by state, with even entries for hunting by car and odd ones for hunting on foot. A
  // state outside 0 to 5 gives mode 0 rather than reading past the table.
  static constexpr int32_t kModes[6] = {3, 2, 6, 7, 6, 7};
  return state >= 0 && state < 6 ? kModes[state] : 0;
}

// The car states are the even ones, and each has its foot twin at state + 1. Code that loses the
// car relies on this pairing and just adds 1.
bool IsCarState(int32_t state) { return state == 0 || state == 2 || state == 4; }
bool IsFootState(int32_t state) { return state == 1 || state == 3 || state == 5; }

// A null actor yields the origin. When the actor has a frame, the frame's world position replaces
// the stored one.
S_vector HuntPos(const C_actor* a) {
  S_vector p = a ? a->pos : S_vector(0.0f, 0.0f, 0.0f);
  if (a && a->frame) a->GetWorldPos(&p);
  return p;
}
// The result is squared, so it must be compared with the squared constants above and not with
// metres.
float HuntDist2(const C_actor* a, const C_actor* b) { return (HuntPos(a) - HuntPos(b)).LengthSquared(); }

C_actor* VehicleOf(const C_actor* actor) {
  const C_human* h = AsHuman(actor);
  return h ? h->car.vehicle : nullptr;
}

// The car the hunt knows the target by; none while it knows no vehicle.
C_car* KnownCar(const S_hunt& hunt) {
  // The unknown marker is a special pointer value and not a real actor, so it has to be sorted out
  // before AsCar looks at it.
  return hunt.known_vehicle == kHuntVehicleUnknown ? nullptr : AsCar(hunt.known_vehicle);
}

float HuntCarSpeed(C_car* car) { return car ? car->vehicle.GetSpeed() : 0.0f; }

// A vehicle's speed: a car's, a train's, else the rider's own velocity.
float VehicleSpeed(C_actor* vehicle, C_actor* rider) {
  // No vehicle means speed 0, which CarPhaseStep treats like a target that is hardly moving.
  if (!vehicle) return 0.0f;
  if (vehicle->type == kActorCar) return HuntCarSpeed(static_cast<C_car*>(vehicle));
  if (vehicle->type == kActorRailway) return static_cast<C_railway*>(vehicle)->drive.speed;
  S_vector v{0.0f, 0.0f, 0.0f};
  if (rider) rider->GetVelocity(&v);
  return v.Length();
}

const char* HuntActorName(const C_actor* a) {
  Y3D_frame* f = a ? a->GetFrame() : nullptr;
  return f ? f->GetName() : "(none)";
}

C_mission* HuntMission() { return g_game ? g_game->GetMission() : nullptr; }

void TellMember(C_actor* member, C_actor* source, int32_t code, S_ai_event_data data = {}) {
  // Members that are not enemies are skipped silently, so callers can pass whatever the member
  // list holds.
  if (C_enemy* e = AsEnemy(member)) e->OnEvent(source, code, std::move(data));
}

}  // namespace

uint32_t C_hunt_manager::Now() const { return AiClock(); }

void C_hunt_manager::GameInit() {
  hunts.clear();
  next_id = 0;
  fail_countdown = kHuntNoCountdown;
  arrest_in_progress = 0;
  speed_factor = 1.0f;
  taxi_passenger = nullptr;
  counter = 0;
  frozen.clear();
  passenger_frozen = 0;
}

// DeleteHunt erases the record from the list, which is what lets the loop below come to an end. It
// also stores what is known about each target with the police, so it runs while the hunts are
// still whole.
void C_hunt_manager::GameDone() {
  while (!hunts.empty()) DeleteHunt(*hunts.back());
  counter = 0;
  frozen.clear();
  passenger_frozen = 0;
  taxi_passenger = nullptr;
}

void C_hunt_manager::Tick(int32_t dt_ms) {
  // A negative step counts as 0; cast directly it would become a huge unsigned time and expire the
  // timers at once.
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;
  // Walks backwards because an update may erase its own record, which shifts only the entries
  // behind it that have already been handled.
  for (size_t i = hunts.size(); i-- > 0;) {
    if (i >= hunts.size()) continue;  // an update removed more than its own
    UpdateHunt(*hunts[i], dt);
  }
  // Stops at 0 instead of wrapping around, since the countdown is unsigned.
  fail_countdown = fail_countdown > dt ? fail_countdown - dt : 0;
  // Busy while an arrest runs and while its countdown runs out.
  if (fail_countdown <= kHuntFailCountdownMs)
    counter = fail_countdown;
  else
    counter = arrest_in_progress ? kHuntFailCountdownMs : 0;
}

// ---- creating, ending, removing ----

bool C_hunt_manager::CreateHunt(C_actor* target, int32_t kind, const std::vector<C_actor*>& members,
                                bool vehicle_known, const float* range) {
  // The first member speaks for the whole party: its group and its vehicle decide how the hunt is
  // set up, so it must be an enemy.
  C_enemy* first = members.empty() ? nullptr : AsEnemy(members.front());
  C_mission* mission = HuntMission();
  if (!first || !target) return false;
  const uint32_t now = Now();
  // The record belongs to this function until the push_back at the end. The early returns below
  // therefore drop it without leaving a half-built hunt in the list.
  auto record = std::make_unique<S_hunt>();
  S_hunt& h = *record;
  h.members = members;
  h.target = target;
  h.start_time = h.last_seen = now;
  // The new record is not in the list yet, so both calls work on the older hunts on this target.
  // What one of them knows carries over to the new hunt, whose own fields are then set by hand.
  if (vehicle_known || KnowsTargetVehicle(target)) {
    LearnTargetVehicle(target);
    h.known_vehicle = VehicleOf(target);
    h.known_on_foot = h.known_vehicle ? 0 : 1;
  }
  // The alert time lies 60 s ahead plus a random part, so hunts begun together do not all raise
  // the road-block alert at the same moment. It is used in state 0 only.
  h.alert_time = now + kHuntAlertMs + static_cast<uint32_t>(RandomInt(kHuntAlertSpreadMs));
  h.id = NextHuntId();

  // Hunts on one target share one group.
  if (mission) {
    // The group is taken from the first member of an older hunt on the same target. A new group is
    // made only when no such hunt leads to one.
    S_ai_group* group = nullptr;
    for (const auto& other : hunts) {
      if (other->target != target || other->members.empty()) continue;
      const C_enemy* lead = AsEnemy(other->members.front());
      if (lead && (group = mission->ai_groups.FindGroup(lead->state.group_id))) break;
    }
    if (!group) group = mission->ai_groups.FindGroup(mission->ai_groups.NewGroup());
    if (!group) return false;
    for (C_actor* m : members) group->AddMember(m, 0);
  }

  // Only the first member's vehicle is looked at. If it sits in a car, the whole party starts in
  // the car state, even members who are still outside.
  C_actor* ride = first->car.vehicle;
  switch (kind) {
    case 0:
    case 2:
    case 4:
      if (ride && ride->type == kActorCar) {
        h.car = static_cast<C_car*>(ride);
        h.state = kind;
        for (C_actor* m : members)
          if (C_enemy* e = AsEnemy(m)) e->StartHunting(target, HuntMode(kind), 0, 0, static_cast<int32_t>(h.id));
        // Phase 0 means the car is driving in the chase, and phase 1 that the crew is out or there
        // is no car to drive.
        h.phase = 0;
        if (mission) {
          const S_hunt_chase c = HuntChaseOf(kind);
          mission->chase.SetChaseCarMaxLevel(true);
          mission->chase.AddCar(h.car, target, c.flags, c.limit, S_vector(0.0f, 0.0f, 0.0f),
                                speed_factor);
        }
        h.car->traffic.hunt_chase = 1;
      } else {
        // No car, so the hunt starts in the foot twin of the asked kind: kind 2 becomes state 3.
        h.state = kind + 1;
        const uint32_t point = kind == 2 ? 1u : 0u;
        for (C_actor* m : members)
          if (C_enemy* e = AsEnemy(m))
            e->StartHunting(target, HuntMode(kind + 1), point, 0, static_cast<int32_t>(h.id));
        h.phase = 1;
      }
      break;
    case kHuntRoadBlock: {
      // A road block needs a party whose first member is not in a vehicle, and a target that is a
      // player or an enemy.
      if (ride || !AsPlayerOrEnemy(target)) return false;
      // The range travels as the raw bits of the float in an integer argument, so the receiver has
      // to turn it back the same way. Without a range the word is 0.
      const uint32_t word = range ? std::bit_cast<uint32_t>(*range) : 0u;
      for (C_actor* m : members)
        if (C_enemy* e = AsEnemy(m)) e->StartHunting(target, 1, 0, word, static_cast<int32_t>(h.id));
      h.state = kHuntRoadBlock;
      break;
    }
    default: return false;
  }
  dbgPrintf("C_hunt_manager: hunt %u on %s, kind %d, state %d, %zu members", h.id,
            HuntActorName(target), kind, h.state, h.members.size());
  // The move hands over the pointer only. The record itself stays where it is on the heap, so
  // references to a hunt survive changes to the list as long as that hunt is not erased.
  hunts.push_back(std::move(record));
  return true;
}

// Takes the car out of the chase but leaves hunt_chase on the car as it is. Callers that give the
// car up for good clear that flag themselves. The level switch is set before the removal.
void C_hunt_manager::DropFromChase(S_hunt& hunt, bool top_level) {
  C_mission* mission = HuntMission();
  if (!hunt.car) return;
  if (mission) {
    mission->chase.SetChaseCarMaxLevel(top_level);
    mission->chase.RemoveCar(hunt.car);
  }
}

// The car is removed first and then added anew, so that it gets the flags and the time limit of
// the current state. The state must therefore be set before this is called.
void C_hunt_manager::HandToChase(S_hunt& hunt, bool again, bool remove_tag) {
  if (!hunt.car) return;
  C_mission* mission = HuntMission();
  const S_hunt_chase c = HuntChaseOf(hunt.state);
  hunt.car->traffic.hunt_chase = 1;
  DropFromChase(hunt, true);
  if (mission)
    mission->chase.AddCar(hunt.car, hunt.target, c.flags, again ? c.limit_again : c.limit,
                          S_vector(0.0f, 0.0f, 0.0f), speed_factor);
  if (remove_tag) RemoveFrameTag(hunt.car->GetFrame());
}

void C_hunt_manager::BroadcastEvent(S_hunt& hunt, C_actor* source, int32_t code) {
  // Works on a copy, because a member's reaction to the event may change the hunt's member list
  // while the loop runs.
  const std::vector<C_actor*> members = hunt.members;
  for (C_actor* m : members)
    if (m != source) TellMember(m, source, code);
}

// Has two outcomes. With a car the record stays in the list as ended, until the car is gone or the
// hunt is re-opened. Without a car it is erased and the reference is dead, so callers must return
// or check the list before they touch the hunt again.
void C_hunt_manager::EndHunt(S_hunt& hunt, C_actor* source, bool spare_source) {
  C_mission* mission = HuntMission();
  const std::vector<C_actor*> members = hunt.members;
  const auto tell = [&] {
    for (C_actor* m : members)
      if (!(spare_source && m == source)) TellMember(m, nullptr, kAiEventNothingToDo);
  };
  // An ended record that ends again (its car or its target gone) only goes.
  if (hunt.state != kHuntEnded)
    dbgPrintf("C_hunt_manager: hunt %u on %s ends in state %d", hunt.id, HuntActorName(hunt.target),
              hunt.state);
  if (hunt.car) {
    hunt.car->traffic.hunt_chase = 0;
    RemoveFrameTag(hunt.car->GetFrame());
    DropFromChase(hunt, true);
    if (hunt.state != kHuntEnded) {
      // Phase has no other use in an ended record, so it keeps the old state for ReopenHunt. A
      // hunt in state 2 becomes ended with phase 2. A second end must not overwrite this, hence
      // the test.
      hunt.phase = hunt.state;
      hunt.state = kHuntEnded;
    }
    tell();
    if (mission && hunt.target)
      mission->police.SetKnownVehicle(hunt.target, KnownCar(hunt), hunt.known_on_foot != 0);
    return;
  }
  tell();
  // The members were told from the copy taken above; after the next call nothing of the record may
  // be used.
  hunt.members.clear();
  DeleteHunt(hunt);
}

void C_hunt_manager::DeleteHunt(S_hunt& hunt) {
  C_mission* mission = HuntMission();
  // What the hunt knew about the target's vehicle is passed to the police before the record goes,
  // since it would be lost with it.
  if (mission && hunt.target)
    mission->police.SetKnownVehicle(hunt.target, KnownCar(hunt), hunt.known_on_foot != 0);
  // Found by address, so the reference must be the listed record itself and not a copy.
  const auto it = std::find_if(hunts.begin(), hunts.end(),
                               [&](const std::unique_ptr<S_hunt>& h) { return h.get() == &hunt; });
  if (it != hunts.end()) hunts.erase(it);
}

// Forgets the car and moves a car state to its foot twin, for example 4 to 5. With quiet set, the
// members of an ended hunt are not told.
void C_hunt_manager::LeaveCar(S_hunt& hunt, bool quiet) {
  // DropFromChase does nothing without a car, so a caller that wants the car out of the chase has
  // to do that before it gets here.
  hunt.car = nullptr;
  hunt.flags |= kHuntGiveUpStanding;
  if (IsCarState(hunt.state)) {
    hunt.state += 1;
    hunt.phase = 1;
    BroadcastEvent(hunt, nullptr, kAiEventHunt15);
  } else if (hunt.state == kHuntEnded && !quiet) {
    BroadcastEvent(hunt, nullptr, kAiEventHunt15);
  }
}

// Asks the group of the first member for a car, searching around that member's position. A failed
// search leaves hunt.car null, so an earlier car is forgotten too.
bool C_hunt_manager::ChooseCar(S_hunt& hunt) {
  C_mission* mission = HuntMission();
  C_enemy* first = hunt.members.empty() ? nullptr : AsEnemy(hunt.members.front());
  if (!mission || !first) return false;
  const S_ai_group* group = mission->ai_groups.FindGroup(first->state.group_id);
  if (!group) return false;
  S_ai_car_crew near_first;
  near_first.centre = HuntPos(first);
  hunt.car = group->FindCar(near_first);
  return hunt.car != nullptr;
}

void C_hunt_manager::ReportBoarded(S_hunt& hunt, C_actor* member, bool boarded) {
  // Only a failed attempt needs work. In a car state the whole hunt goes on foot, while in other
  // states just the one member is told.
  if (boarded) return;
  if (IsCarState(hunt.state)) {
    // The chase and the flag are dealt with first because LeaveCar clears the car pointer they
    // need.
    DropFromChase(hunt, true);
    if (hunt.car) hunt.car->traffic.hunt_chase = 0;
    LeaveCar(hunt, false);
  } else if (member) {
    TellMember(member, nullptr, kAiEventHunt15);
  }
}

void C_hunt_manager::ReopenHunt(S_hunt& hunt) {
  // The finished mark is taken off first, on all enemy members, before any of them gets a new
  // event.
  for (C_actor* m : hunt.members)
    if (C_enemy* e = AsEnemy(m)) e->state.state_flags &= ~kEnemyStateFinished;
  // The car must be nearly at rest, below 0.5, before members are sent the event used for leaving
  // it.
  const bool car_stands = hunt.car && HuntCarSpeed(hunt.car) < kHuntStandingSpeed;
  const std::vector<C_actor*> members = hunt.members;
  if (IsCarState(hunt.state) && hunt.phase == 0) {
    bool left = false;
    for (C_actor* m : members) {
      if (!VehicleOf(m)) {
        // The first member found outside a standing car stops the chase for all of them. The left
        // flag keeps that to one time, so the members get one broadcast and not one for each
        // person outside.
        if (left || !car_stands) continue;
        left = true;
        DropFromChase(hunt, true);
        if (hunt.car) {
          hunt.car->traffic.hunt_chase = 0;
          hunt.car->traffic.left_standing = 1;
        }
        BroadcastEvent(hunt, nullptr, kAiEventHunt15);
        hunt.phase = 1;
      } else {
        TellMember(m, nullptr, kAiEventHunt16);
      }
    }
  } else if (IsCarState(hunt.state)) {
    // Phase 1 with a car still rolling: nothing is sent, and the request is already used up by
    // UpdateHunt.
    if (!car_stands) return;
    for (C_actor* m : members) {
      const C_enemy* e = AsEnemy(m);
      const C_actor* v = VehicleOf(m);
      if ((v && v->type == kActorCar) || (e && e->state.sub_state == 8))
        TellMember(m, nullptr, kAiEventHunt15);
    }
  } else if (IsFootState(hunt.state)) {
    hunt.phase = 1;
    for (C_actor* m : members) {
      C_actor* v = VehicleOf(m);
      const C_enemy* e = AsEnemy(m);
      if (v && v->type == kActorCar) {
        if (HuntCarSpeed(static_cast<C_car*>(v)) < kHuntStandingSpeed) TellMember(m, nullptr, kAiEventHunt15);
      } else if (e && e->state.sub_state == 4) {
        TellMember(m, nullptr, kAiEventHunt15);
      }
    }
  } else if (hunt.state == kHuntEnded) {
    // Brings back the state that EndHunt put into phase. An ended hunt with phase 2 returns as
    // state 2, phase 1, with its crew outside the car.
    hunt.state = hunt.phase;
    hunt.phase = 1;
    BroadcastEvent(hunt, nullptr, kAiEventHunt15);
  }
}

void C_hunt_manager::RemoveActor(const C_actor* actor) {
  if (!actor) return;
  // The passenger pointer and its frozen mark go together, or UnfreezeOtherEnemies would later try
  // to thaw an actor that is gone.
  if (taxi_passenger == actor) {
    taxi_passenger = nullptr;
    passenger_frozen = 0;
  }
  std::erase(frozen, actor);
  // Every hunt lets go of it, whatever role it had there.
  for (size_t i = hunts.size(); i-- > 0;) {
    // Ending or deleting a hunt shortens the list, so the index may lie past its end by now.
    if (i >= hunts.size()) continue;
    S_hunt& h = *hunts[i];
    // Comes before the target and car checks, so that the removed actor gets no farewell event
    // from EndHunt.
    std::erase(h.members, actor);
    if (h.target == actor) {
      // Ended, and gone even with a car: no record may keep the target.
      EndHunt(h, nullptr, false);
      // EndHunt has already erased the hunt if it had no car, and another one may have moved into
      // slot i. The address comparison makes sure only the same record is deleted.
      if (i < hunts.size() && hunts[i].get() == &h) DeleteHunt(h);
      continue;
    }
    if (h.car == actor) {
      h.car = nullptr;
      if (IsCarState(h.state)) {
        h.state += 1;
        h.phase = 1;
      } else if (h.state == kHuntEnded) {
        // The record was kept just for its car. With the car pointer cleared, EndHunt now takes
        // the erasing path, and h must not be used after it.
        EndHunt(h, nullptr, false);
        continue;
      }
    }
    // A hunt without members has nobody to act for it, so it goes at once.
    if (h.members.empty()) DeleteHunt(h);
  }
}

// ---- the update ----

void C_hunt_manager::UpdateHunt(S_hunt& hunt, uint32_t dt) {
  C_mission* mission = HuntMission();
  const uint32_t now = Now();
  // 1. A dead target ends it (once: an ended record waits for its car).
  if (!hunt.target || !hunt.target->alive) {
    // An ended record with a dead target is left alone here; ending it anew on each tick would
    // repeat the events to its members.
    if (hunt.state != kHuntEnded) EndHunt(hunt, nullptr, false);
    return;
  }
  // 2. Re-open on request.
  if (hunt.flags & kHuntPulledOut) {
    // Cleared before the work so that one request re-opens the hunt once.
    hunt.flags &= ~kHuntPulledOut;
    ReopenHunt(hunt);
  }
  // 3. The members' marks, every 3 s.
  if (hunt.next_refresh < now) {
    hunt.flags = (hunt.flags & ~kHuntRefreshCleared) | kHuntRefreshSet;
    hunt.next_refresh = now + kHuntRefreshMs;
  }
  // 4. Members: pulling a driver out, the dead.
  hunt.flags &= ~kHuntPullingOut;
  // Goes backwards so that erasing a dead member does not skip the next one.
  for (size_t i = hunt.members.size(); i-- > 0;) {
    C_actor* m = hunt.members[i];
    C_enemy* e = AsEnemy(m);
    if (e && e->actions.FindByType(kActionKickDriver, nullptr, false)) hunt.flags |= kHuntPullingOut;
    if (m->alive) continue;
    // Erased before the escalation below, so that the dead member gets no event from the
    // broadcast.
    hunt.members.erase(hunt.members.begin() + static_cast<long>(i));
    const C_human* h = AsHuman(m);
    // A member killed by the target while outside any vehicle raises all hunts on that target,
    // except road blocks, to the top level. A death inside a vehicle does not.
    if (h && h->body.last_attacker == hunt.target && !h->car.vehicle) EscalateToLevel3(hunt.target);
  }
  if (hunt.members.empty()) {
    // The car is detached before the record is deleted, or it would stay in the chase with no hunt
    // to take it out.
    if (hunt.car) {
      RemoveFrameTag(hunt.car->GetFrame());
      DropFromChase(hunt, true);
      hunt.car->traffic.hunt_chase = 0;
    }
    DeleteHunt(hunt);
    return;
  }
  // 5. The car: its crew, whether it is stuck.
  if (hunt.car) {
    C_car* car = hunt.car;
    const C_human* driver = car->GetSeatOccupant(0);
    // Counts down from all members to those still fit to use the car. Sub-state 0 takes a member
    // off wherever it is, sub-state 8 only when it sits in this car.
    size_t n = hunt.members.size();
    bool driver_out = false;
    for (C_actor* m : hunt.members) {
      const C_enemy* e = AsEnemy(m);
      const int32_t sub = e ? e->state.sub_state : -1;
      if ((sub == 8 && e->car.vehicle == car) || sub == 0) {
        --n;
        if (m == driver) driver_out = true;
      }
    }
    // Nobody is left to use the car and the driver is among those counted out. With two members,
    // the driver in sub-state 0 and the other aboard in sub-state 8, n goes from 2 to 0.
    if (n == 0 && driver_out) {
      DropFromChase(hunt, true);
      RemoveFrameTag(car->GetFrame());
      if (AddCarToTraffic(car)) return;  // the traffic takes the car back
      // If the traffic refuses the car, the hunt leaves it only once it is below 1.0. A faster car
      // is tried again on the next tick.
      if (HuntCarSpeed(car) < kHuntParkedSpeed) LeaveCar(hunt, false);
      return;
    }
    if (car->IsUsable(kUsableStanding))
      hunt.stuck_time = 0;
    else
      hunt.stuck_time += dt;
    // A broken car gets a value above the 10 s limit, so it counts as stuck on this very tick
    // without waiting.
    if (!car->IsUsable(kUsableIntact)) hunt.stuck_time = 20000;
    if (hunt.stuck_time > kHuntStuckMs) {
      DropFromChase(hunt, true);
      car->traffic.hunt_chase = 0;
      if (HuntCarSpeed(car) < kHuntStandingSpeed) BroadcastEvent(hunt, nullptr, kAiEventHunt15);
      // The car pointer is kept while a member is still inside. This block runs again on later
      // ticks, until the last one is out and the hunt can go on foot.
      const bool aboard = std::any_of(hunt.members.begin(), hunt.members.end(),
                                      [&](const C_actor* m) { return VehicleOf(m) == car; });
      if (!aboard) {
        hunt.car = nullptr;
        if (IsCarState(hunt.state)) {
          hunt.state += 1;
          hunt.phase = 1;
        } else if (hunt.state == kHuntEnded) {
          EndHunt(hunt, nullptr, false);
          return;
        }
      }
    }
  }
  // 6. The chase of the car.
  if (hunt.car && hunt.state != kHuntEnded && mission) {
    // The value from the chase decides below whether the car has to be handed over again, and in
    // what way.
    const int32_t m = mission->chase.GetCarValue(hunt.car);
    // The target is still in the vehicle the hunt knows. Value 0 brings the car back with the
    // shorter repeat limit and takes its tag off; values 2 to 4 give it the full limit and leave
    // the tag.
    if (VehicleOf(hunt.target) == hunt.known_vehicle) {
      if (hunt.phase != 1 && m == 0)
        HandToChase(hunt, true, true);
      else if (hunt.phase != 1 && m >= 2 && m <= 4)
        HandToChase(hunt, false, false);
    } else if (hunt.phase == 0) {
      // The target has switched vehicles. Without a last known position there is nowhere to drive
      // to, so the hunt ends.
      if (hunt.known_pos_time == 0) {
        DropFromChase(hunt, true);
        hunt.car->traffic.hunt_chase = 0;
        EndHunt(hunt, nullptr, false);
        return;
      }
      if (m == 1 || m == 3) {
        DropFromChase(hunt, false);
        // Added without a target: the car is sent to the last known position instead, because the
        // hunters do not know the new vehicle.
        mission->chase.AddCar(hunt.car, nullptr, 0, 0, hunt.last_known_pos, speed_factor);
      }
    }
  }
  // 7. Who sees the target.
  UpdateSighting(hunt, dt);
  // 8. The target changed its vehicle.
  C_actor* ride = VehicleOf(hunt.target);
  // A target on foot does not count as changed when the hunt already knows it on foot. A hunt that
  // knows no vehicle yet counts any ride as a change.
  const bool changed = ride != hunt.known_vehicle && !(!ride && hunt.known_on_foot);
  // 9. The state rules.
  if (!ApplyStateRules(hunt, changed)) return;
  // 10. Road-block alert and the car phase.
  if (hunt.state == 0 && hunt.alert_time < now && mission) mission->police.SetRoadBlockAlert(hunt.target);
  // Reached only when the rules above returned true; after false the record may have been erased.
  if (IsCarState(hunt.state)) CarPhaseStep(hunt);
}

void C_hunt_manager::UpdateSighting(S_hunt& hunt, uint32_t dt) {
  C_mission* mission = HuntMission();
  const uint32_t now = Now();
  C_actor* ride = VehicleOf(hunt.target);
  // Seeing the target helps only if the hunters can tell who it is: in the vehicle they know, or
  // on foot when they know it that way.
  const bool identified =
      AsPlayerOrEnemy(hunt.target) && (ride == hunt.known_vehicle || (!ride && hunt.known_on_foot));
  if (hunt.state == kHuntRoadBlock) return;
  if (IsCarState(hunt.state) && hunt.phase == 0) {
    // While the crew drives, the members' own senses are not asked. A route time of 0 from the
    // chase counts as seeing the target.
    if (identified && hunt.car && mission && mission->chase.GetRouteTime(hunt.car) == 0) {
      hunt.last_seen = now;
      hunt.seen_time += dt;
    }
    return;
  }
  if (!identified) return;
  for (C_actor* m : hunt.members) {
    C_enemy* e = AsEnemy(m);
    if (!e) continue;
    if (e->Perceives(hunt.target) || e->perception.senses.IsContactFresh(hunt.target, now)) {
      hunt.last_seen = now;
      // Added once for each member that sees the target, so three watchers gather 3 s of seen time
      // in 1 s. The limits on seen_time are reached sooner by a larger party.
      hunt.seen_time += dt;
      continue;
    }
    // For an ended hunt only direct sight or fresh contact counts, not the running actions checked
    // below.
    if (hunt.state == kHuntEnded) continue;
    // A hunt-down or close fight on a path that still runs counts as a sighting.
    const S_ai_action* base = e->actions.CurrentBase();
    if (!base || !(base->start_time + kHuntSawActionMs < now) || !base->params || !base->params->Path())
      continue;
    // Results 2, 4 and 6 to 9 rule out a hunt-down, and 2, 4 to 8 and 10 a close fight. What
    // passes refreshes last_seen but adds nothing to seen_time, so it keeps the hunt going without
    // bringing an arrest closer.
    const int32_t phase = base->result;
    if (base->type == kActionHuntDown && phase != 2 && phase != 4 && (phase < 6 || phase > 9))
      hunt.last_seen = now;
    else if (base->type == kActionCloseFight && phase != 2 && (phase < 4 || phase > 8) && phase != 10)
      hunt.last_seen = now;
  }
}

void C_hunt_manager::CallForHelp(S_hunt& hunt, const std::vector<C_actor*>& callers, uint32_t seen) {
  C_mission* mission = HuntMission();
  const uint32_t now = Now();
  if (!mission || mission->police.IsEscapeCountdownArmed(hunt.target)) return;
  // Nobody calls until the target has been out of sight for more than 10 s.
  if (seen <= 10000 || !(hunt.next_call_time < now)) return;
  // The gap starts even if no caller turns out to be near a phone, which limits how often the
  // phones are searched.
  hunt.next_call_time = now + kHuntCallGapMs;
  for (C_actor* m : callers) {
    const S_vector at = HuntPos(m);
    for (size_t i = 0; i < mission->alarms.size(); ++i) {
      const S_alarm_or_phone& phone = mission->alarms[i];
      S_vector p{0.0f, 0.0f, 0.0f};
      if (phone.frame)
        p = phone.frame->GetWorldPos();
      else if (phone.object)
        p = phone.object->pos;
      else
        continue;
      // Takes the first phone in list order within 40 m, which need not be the nearest. Its index
      // goes to the member with the event.
      if ((p - at).LengthSquared() > kHuntPhone2) continue;
      hunt.next_call_time += kHuntCallCostMs;
      TellMember(m, nullptr, kAiEventCallForHelp, static_cast<int32_t>(i));
      break;
    }
  }
}

// Returns false when the hunt was ended here, in which case the record may no longer exist and
// UpdateHunt must stop.
bool C_hunt_manager::ApplyStateRules(S_hunt& hunt, bool changed) {
  C_mission* mission = HuntMission();
  const uint32_t now = Now();
  // Despite its name this is the time since the target was last seen, so large values mean a lost
  // target.
  const uint32_t seen = now - hunt.last_seen;
  C_actor* target = hunt.target;
  const auto arrest = [&] {
    if (mission && !mission->police.IsEscapeCountdownArmed(target)) mission->police.StartArrest(target);
  };
  const auto end = [&] {
    EndHunt(hunt, nullptr, false);
    return false;
  };
  // Builds a separate list first, so members can react to their events without disturbing a loop
  // over hunt.members.
  const auto select = [&](auto keep) {
    std::vector<C_actor*> out;
    for (C_actor* m : hunt.members)
      if (keep(m)) out.push_back(m);
    return out;
  };
  // After a vehicle change each member counts as far, however close it stands, since it no longer
  // knows what to follow. very_far below goes by distance alone.
  const auto far = [&](const C_actor* m) { return changed || HuntDist2(m, target) > kHuntNear2; };
  const auto very_far = [&](const C_actor* m) { return HuntDist2(m, target) > kHuntVeryFar2; };
  const auto tell = [&](const std::vector<C_actor*>& who, int32_t code) {
    for (C_actor* m : who) TellMember(m, nullptr, code);
  };
  const auto sub7 = [&](bool with_changed) {
    return select([&](const C_actor* m) {
      const C_enemy* e = AsEnemy(m);
      return e && e->state.sub_state == 7 &&
             ((with_changed && changed) || HuntDist2(m, target) > kHuntNear2);
    });
  };
  // Used while the car drives in states 0 and 4. After 30 s without a sighting, a car beyond 150 m
  // gives up with no arrest. Between 20 m and 150 m, or after a vehicle change, it starts the
  // arrest and ends. Closer than 20 m it goes on.
  const auto car_phase0 = [&]() -> bool {
    if (hunt.seen_time > 40000) arrest();
    if (seen > 30000) {
      const float d2 = HuntDist2(hunt.car, target);
      if (d2 > kHuntGiveUp2) return end();
      if (d2 > kHuntNear2 || changed) {
        arrest();
        return end();
      }
    }
    return true;
  };
  switch (hunt.state) {
    case 0:
    case 4:
      if (hunt.phase == 0) return car_phase0();
      CallForHelp(hunt, sub7(true), seen);
      if (hunt.state == 0) {
        // The two limits work side by side: after 5 s only members beyond 200 m are released, and
        // after 40 s those beyond 20 m as well. State 4 differs in that the second limit is 30 s.
        if (seen > 40000) tell(select(far), kAiEventNothingToDo);
        if (seen > 5000) tell(select(very_far), kAiEventNothingToDo);
      } else {
        if (seen > 5000) tell(select(very_far), kAiEventNothingToDo);
        if (seen > 30000) tell(select(far), kAiEventNothingToDo);
      }
      return true;
    case 1:
      // On foot in state 1 the arrest depends on the age of the hunt, 30 s from its start, and not
      // on how long the target was seen.
      if (now - hunt.start_time > 30000) arrest();
      if (seen > 40000) tell(select(far), kAiEventTargetLost);
      if (seen > 5000) tell(select(very_far), kAiEventTargetLost);
      CallForHelp(hunt, select([&](const C_actor* m) { return HuntDist2(m, target) > kHuntNear2; }),
                  seen);
      return true;
    case 2:
      if (hunt.phase == 0) {
        C_actor* ride = VehicleOf(target);
        const float v = ride ? VehicleSpeed(ride, target) : 0.0f;
        // Only a car above 5.0 or a train above 4.0 counts as fleeing. On any other ride, or on
        // foot, the hunt is not raised from here.
        const bool fast = ride && ((ride->type == kActorCar && v > 5.0f) ||
                                   (ride->type == kActorRailway && v > 4.0f));
        if (hunt.seen_time > 15000 && fast) EscalateToLevel2(target);
        // The state is read again because the escalation just above may have moved this hunt to
        // state 4, where other limits hold.
        if (hunt.state == 2 && seen > 30000 && hunt.car && HuntDist2(hunt.car, target) > kHuntGiveUp2)
          return end();
        return true;
      }
      if (seen > 15000) tell(select(far), kAiEventNothingToDo);
      if (seen > 5000) tell(select(very_far), kAiEventNothingToDo);
      return true;
    case 3:
      if (seen > 15000) tell(select(far), kAiEventTargetLost);
      if (seen > 5000) tell(select(very_far), kAiEventTargetLost);
      return true;
    case 5:
      CallForHelp(hunt, sub7(false), seen);
      if (seen > 30000) tell(select(far), kAiEventTargetLost);
      if (seen > 5000) tell(select(very_far), kAiEventTargetLost);
      return true;
    case kHuntEnded: {
      Y3D_frame* camera = mission ? mission->GetCamera()->GetCameraFrame() : nullptr;
      if (!camera) return true;
      const S_vector c = camera->GetWorldPos();
      // The crew of an ended hunt is released by distance from the camera, not from the target,
      // once it is more than 200 m away from the view.
      tell(select([&](const C_actor* m) { return (HuntPos(m) - c).LengthSquared() > kHuntVeryFar2; }),
           kAiEventTargetLost);
      return true;
    }
    default: return true;
  }
}

void C_hunt_manager::CarPhaseStep(S_hunt& hunt) {
  C_mission* mission = HuntMission();
  C_car* car = hunt.car;
  if (!car || !mission) return;
  if (hunt.phase == 0) {
    const int32_t s = mission->chase.GetCarState(car);
    // State 2 of the chase ends the hunt. EndHunt keeps the record here because the car is still
    // set.
    if (s == 2) {
      DropFromChase(hunt, true);
      car->traffic.hunt_chase = 0;
      EndHunt(hunt, nullptr, false);
      return;
    }
    // The car has come to rest, so the crew is sent to work outside it. Phase 1 keeps step 6 of
    // UpdateHunt from handing the car straight back to the chase.
    if ((s == 1 || s == 3 || s == 4) && HuntCarSpeed(car) < kHuntStandingSpeed) {
      SetFrameTag(car->GetFrame(), kHuntArrivedTag);
      DropFromChase(hunt, true);
      car->traffic.hunt_chase = 0;
      BroadcastEvent(hunt, nullptr, kAiEventHunt15);
      hunt.phase = 1;
      car->traffic.left_standing = 1;
      // Chase states 3 and 4 also raise the road-block alert, without waiting for the hunt's own
      // alert time.
      if (s != 1) mission->police.SetRoadBlockAlert(hunt.target);
    }
    return;
  }
  C_actor* ride = VehicleOf(hunt.target);
  const float v = VehicleSpeed(ride, hunt.target);
  const float d2 = HuntDist2(car, hunt.target);
  const std::vector<C_actor*> members = hunt.members;
  // A target that is on foot or no faster than 1.4, and within 80 m of the car, is dealt with
  // outside. If either condition fails, the crew is called back to the car further down.
  if ((!ride || v <= kHuntWalkingSpeed) && d2 <= kHuntStayOnFoot2) {
    for (C_actor* m : members) {
      const C_enemy* e = AsEnemy(m);
      if (!e) continue;
      // One member in sub-state 8 holds up the whole step for this tick; the loop for the way back
      // does the same.
      if (e->state.sub_state == 8) return;
      C_actor* own = e->car.vehicle;
      if (!own || own->type != kActorCar) {
        if (e->state.sub_state == 4 && HuntCarSpeed(car) < kHuntStandingSpeed)
          BroadcastEvent(hunt, nullptr, kAiEventHunt15);
      } else if (HuntCarSpeed(static_cast<C_car*>(own)) < kHuntStandingSpeed) {
        TellMember(m, nullptr, kAiEventHunt15);
      }
    }
    return;
  }
  int32_t outside = 0;
  for (C_actor* m : members) {
    const C_enemy* e = AsEnemy(m);
    if (!e) continue;
    if (e->state.sub_state == 8) return;
    if (e->car.vehicle != car) ++outside;
    // Sent back are those nearer to the car than to the target, or more than 50 m from the target.
    // At 30 m from the car and 40 m from the target, 900 < 1600 sends the event; with the target
    // at 20 m it does not.
    const float to_car = HuntDist2(m, car);
    const float to_target = HuntDist2(m, hunt.target);
    if (to_car < to_target || to_target > kHuntBackToCar2) TellMember(m, nullptr, kAiEventHunt16);
  }
  // Only when each enemy member sits in this very car does the chase start again. Phase 0 then
  // gives control back to the first half of this method.
  if (outside == 0) {
    HandToChase(hunt, false, true);
    hunt.phase = 0;
  }
}

// ---- sightings and levels ----

void C_hunt_manager::UpdateTargetSighting(C_actor* actor, C_actor* previous_vehicle, int32_t force) {
  ++sightings_updated;
  if (!actor) return;
  const uint32_t now = Now();
  C_collision_world* world = CollWorld();
  // Stays false unless a witness saw the change or the caller forces it. It decides whether the
  // hunts learn the new vehicle or only keep the place where the target was last known.
  bool learn = false;
  for (const auto& hp : hunts) {
    S_hunt& h = *hp;
    if (h.target != actor) continue;
    if (force) {
      learn = true;
      break;
    }
    for (C_actor* m : h.members) {
      C_enemy* e = AsEnemy(m);
      const S_ai_memory_entry* entry = e ? e->perception.memory.Find(actor) : nullptr;
      if (!entry) continue;
      bool witness = now - entry->last_seen < kHuntSeenMs;
      // A member without a fresh memory still counts as witness within 10 m, if no static obstacle
      // lies between. Without a collision world the distance alone is enough.
      if (!witness && HuntDist2(m, actor) <= kHuntWitness2) {
        const S_vector from = HuntPos(m);
        const S_vector dir = HuntPos(actor) - from;
        witness = !world || !world->TestLineStatic(&from, &dir, nullptr, nullptr, 0);
      }
      // Seeing the target is not enough: the hunt must have known the vehicle it came from, or
      // know it on foot while it is on foot now. Otherwise the witness could not link the new
      // vehicle to the wanted target.
      if (witness && (previous_vehicle == h.known_vehicle || (!VehicleOf(actor) && h.known_on_foot))) {
        learn = true;
        break;
      }
    }
    break;  // only the first hunt on the actor is asked
  }
  if (learn) {
    // One witness informs all hunts on this target, not just the hunt that was asked.
    for (const auto& hp : hunts) {
      if (hp->target != actor) continue;
      hp->known_vehicle = VehicleOf(actor);
      hp->known_on_foot = 1;
    }
    return;
  }
  for (const auto& hp : hunts) {
    S_hunt& h = *hp;
    if (h.target != actor) continue;
    // Reset first, so that 0 remains when no member has a contact. UpdateHunt then ends a driving
    // hunt instead of sending its car to an old position.
    h.known_pos_time = 0;
    if (IsCarState(h.state) && h.phase == 0) {
      // For a car in the chase, the target's present position is taken directly, without asking
      // the members' senses.
      h.last_known_pos = HuntPos(actor);
      h.last_known_dir = actor->frame ? EnemyUnitAxis(actor->frame->GetWorldDir()) : S_vector(1.0f, 0.0f, 0.0f);
      h.known_pos_time = now;
      continue;
    }
    for (C_actor* m : h.members) {
      C_enemy* e = AsEnemy(m);
      S_vector p{0.0f, 0.0f, 0.0f}, d{0.0f, 0.0f, 1.0f};
      uint32_t t = 0;
      // The newest contact among the members wins, and an older one cannot replace it.
      if (e && e->perception.senses.GetContact(actor, &p, &d, &t, nullptr) && t > h.known_pos_time) {
        h.last_known_pos = p;
        h.last_known_dir = d;
        h.known_pos_time = t;
      }
    }
  }
}

// It is enough that one hunt on the actor knows its present ride, or knows it on foot while it has
// no ride.
bool C_hunt_manager::KnowsTargetVehicle(const C_actor* actor) const {
  C_actor* ride = VehicleOf(actor);
  for (const auto& h : hunts)
    if (h->target == actor && (h->known_vehicle == ride || (!ride && h->known_on_foot))) return true;
  return false;
}

void C_hunt_manager::LearnTargetVehicle(const C_actor* actor) {
  C_actor* ride = VehicleOf(actor);
  for (const auto& h : hunts) {
    if (h->target != actor) continue;
    h->known_vehicle = ride;
    // Set only when the target is on foot. Learning a vehicle leaves earlier knowledge of the
    // target on foot in place.
    if (!ride) h->known_on_foot = 1;
  }
}

void C_hunt_manager::EscalateToLevel3(C_actor* target) {
  C_mission* mission = HuntMission();
  for (size_t i = hunts.size(); i-- > 0;) {
    S_hunt& h = *hunts[i];
    if (h.target != target || h.state == kHuntRoadBlock) continue;
    BroadcastEvent(h, nullptr, kAiEventTargetSeen);
    // The level is the same with and without a car; only the car or foot variant is chosen here.
    h.state = h.car ? 0 : 1;
    if (h.phase == 0 && h.car && mission) {
      // The chase still holds the limits of the old state, so a driving car is taken out and added
      // again with those of state 0.
      DropFromChase(h, false);
      mission->chase.AddCar(h.car, target, 0x400, 60, S_vector(0.0f, 0.0f, 0.0f), speed_factor);
    }
  }
  if (mission) mission->police.RaisePursuitState(target, true);
}

void C_hunt_manager::EscalateToLevel2(C_actor* target) {
  C_mission* mission = HuntMission();
  for (size_t i = hunts.size(); i-- > 0;) {
    S_hunt& h = *hunts[i];
    // States 0 and 1 are already higher, so they are skipped and this call cannot lower a hunt.
    if (h.target != target || h.state == 0 || h.state == 1 || h.state == kHuntRoadBlock) continue;
    BroadcastEvent(h, nullptr, kAiEventTargetClose);
    h.state = h.car ? 4 : 5;
    if (h.phase == 0 && h.car && mission) {
      DropFromChase(h, false);
      mission->chase.AddCar(h.car, target, 0x200, 30, S_vector(0.0f, 0.0f, 0.0f), speed_factor);
    }
  }
  if (mission) mission->police.RaisePursuitState(target, false);
}

// Unlike EscalateToLevel3 this leaves the chase and the police alone. It restarts the sighting
// times instead, so the limits in ApplyStateRules count from now.
void C_hunt_manager::RaiseHuntsToLevel3(C_actor* target) {
  for (size_t i = hunts.size(); i-- > 0;) {
    S_hunt& h = *hunts[i];
    if (h.target != target || h.state == kHuntRoadBlock) continue;
    BroadcastEvent(h, nullptr, kAiEventTargetSeen);
    h.state = h.car ? 0 : 1;
    h.last_seen = Now();
    h.seen_time = 0;
  }
}

void C_hunt_manager::RaiseHuntsToLevel2(C_actor* target) {
  for (size_t i = hunts.size(); i-- > 0;) {
    S_hunt& h = *hunts[i];
    if (h.target != target || h.state == 0 || h.state == 1) continue;
    BroadcastEvent(h, nullptr, kAiEventTargetClose);
    h.state = h.car ? 4 : 5;
    h.last_seen = Now();
    h.seen_time = 0;
  }
}

void C_hunt_manager::ReportTargetSeen(C_actor* seen, C_actor* hunter) {
  for (size_t i = hunts.size(); i-- > 0;) {
    S_hunt& h = *hunts[i];
    if (h.target != seen) continue;
    const std::vector<C_actor*> members = h.members;
    // The hunter that made the report becomes the source of the event and is left out; the seen
    // actor goes along as data.
    for (C_actor* m : members)
      if (m != hunter) TellMember(m, hunter, kAiEventSeenByOther, seen);
  }
}

// ---- queries ----

bool C_hunt_manager::WasSeenRecently(const C_actor* actor) const {
  const uint32_t now = Now();
  for (const auto& h : hunts) {
    if (h->target != actor) continue;
    for (const C_actor* m : h->members) {
      const C_enemy* e = AsEnemy(m);
      const S_ai_memory_entry* entry = e ? e->perception.memory.Find(actor) : nullptr;
      // A last_seen of 0 has to be excluded, because in the first 2 s of the clock it would pass
      // as a recent sighting.
      if (entry && entry->last_seen && now - entry->last_seen < kHuntSeenMs) return true;
    }
  }
  return false;
}

bool C_hunt_manager::IsTarget(const C_actor* actor) const {
  return std::any_of(hunts.begin(), hunts.end(), [&](const auto& h) { return h->target == actor; });
}

bool C_hunt_manager::IsInHunt(const C_actor* actor) const {
  if (!AsPlayerOrEnemy(actor)) return false;
  for (const auto& h : hunts)
    if (h->target == actor || IndexOfMember(*h, actor) != kHuntNoMember) return true;
  return false;
}

// Gives the first hunt that lists the actor. The pointer holds until that hunt is deleted, so it
// should not be kept across updates.
S_hunt* C_hunt_manager::FindHuntOfMember(const C_actor* actor) {
  for (const auto& h : hunts)
    if (IndexOfMember(*h, actor) != kHuntNoMember) return h.get();
  return nullptr;
}

// Members are given the hunt's id when they start hunting. Looking it up returns null once the
// hunt is gone, where a stored pointer would dangle.
S_hunt* C_hunt_manager::FindHuntById(uint32_t id) {
  for (const auto& h : hunts)
    if (h->id == id) return h.get();
  return nullptr;
}

int32_t C_hunt_manager::IndexOfMember(const S_hunt& hunt, const C_actor* actor) {
  for (size_t i = 0; i < hunt.members.size(); ++i)
    if (hunt.members[i] == actor) return static_cast<int32_t>(i);
  return kHuntNoMember;
}

// The flag is worked out anew in each hunt update from the members' running actions, so the answer
// is as old as the last tick.
bool C_hunt_manager::IsTargetBeingPulledOut(const C_actor* actor) const {
  for (const auto& h : hunts)
    if (h->target == actor && (h->flags & kHuntPullingOut)) return true;
  return false;
}

// ---- arrests ----

void C_hunt_manager::EndHuntsOnTarget(C_actor* target, C_actor* keep) {
  for (size_t i = hunts.size(); i-- > 0;) {
    if (i >= hunts.size()) continue;
    // The kept actor is spared the nothing-to-do event, but its hunt ends like the others.
    if (hunts[i]->target == target) EndHunt(*hunts[i], keep, true);
  }
}

void C_hunt_manager::FreezeOtherEnemies(const C_actor* a, const C_actor* b) {
  C_mission* mission = HuntMission();
  const auto freeze = [&](C_actor* actor) {
    C_enemy* e = AsEnemy(actor);
    if (!e || e == a || e == b || e->state.kind == 2) return;
    // An actor can appear in both the game's and the mission's list. A second offset would leave
    // it frozen after one thaw.
    if (std::find(frozen.begin(), frozen.end(), e) != frozen.end()) return;
    // Freezing adds an offset to the state instead of replacing it, so thawing gets the old state
    // back by subtracting the same amount.
    e->state.main_state += kHuntFrozenState;
    frozen.push_back(e);
  };
  if (g_game)
    for (C_actor* actor : g_game->GetActors()) freeze(actor);
  if (mission) {
    for (C_actor* actor : mission->active_actors) freeze(actor);
    mission->ShowCityLife(false);
  }
  // The taxi passenger is tracked by its own flag and not in the frozen list, so that repeated
  // calls do not add the offset again.
  if (C_enemy* passenger = AsEnemy(taxi_passenger); passenger && !passenger_frozen) {
    passenger->state.main_state += kHuntFrozenState;
    passenger_frozen = 1;
  }
}

void C_hunt_manager::UnfreezeOtherEnemies(const C_actor*, const C_actor*) {
  C_mission* mission = HuntMission();
  const auto thaw = [](const C_actor* actor) {
    C_enemy* e = AsEnemy(const_cast<C_actor*>(actor));
    // Checked before subtracting, since an enemy whose state was set anew in the meantime no
    // longer carries the offset.
    if (e && e->state.main_state >= kHuntFrozenState) e->state.main_state -= kHuntFrozenState;
  };
  for (const C_actor* actor : frozen) thaw(actor);
  frozen.clear();
  if (passenger_frozen) thaw(taxi_passenger);
  passenger_frozen = 0;
  if (mission) mission->ShowCityLife(true);
}

void C_hunt_manager::StartFailCountdown() {
  // Can only shorten the time left. Calling it again during a running countdown does not start it
  // over.
  fail_countdown = std::min(fail_countdown, kHuntFailCountdownMs);
}

void C_hunt_manager::RemoveHuntCars() {
  C_mission* mission = HuntMission();
  for (size_t i = hunts.size(); i-- > 0;) {
    S_hunt& h = *hunts[i];
    C_car* car = h.car;
    if (!car) continue;
    // Members inside are held before the car is hidden and loses its collisions. The hunts
    // themselves stay in the list and keep their car pointer.
    for (C_actor* m : h.members)
      if (VehicleOf(m) == car) m->SetMode(kModeHeld);
    if (mission) mission->chase.RemoveCar(car);
    if (Y3D_frame* f = car->GetFrame()) f->SetOn(false);
    car->vehicle.SetCollisions(false, false);
    car->UpdateLate(1);
    car->SetMode(kModeHeld);
  }
}
