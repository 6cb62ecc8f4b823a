/*
 * Keeps groups of riders together with a driver and has the chase manager drive their car to a
 * destination. Join files a rider under its driver, Update runs each trip's state machine in Step,
 * and OnMemberEvent changes states from outside. A trip goes from boarding to driving once
 * everyone sits in the driver's vehicle, and falls back when someone gets out. A trip lives only
 * as long as it has riders, and a rider belongs to one trip at a time. Save and Load store actors
 * by name and must agree on the layout.
 */
#include "game/ai/ai_car_trips.h"

#include <algorithm>

#include "game/ai/ai_save_names.h"
#include "game/ai/enemy.h"
#include "game/framework/vector_bytes.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

const char* TripActorName(const C_actor* a) {
  Y3D_frame* f = a ? a->GetFrame() : nullptr;
  return f ? f->GetName() : "(none)";
}
C_mission* TripMission() { return g_game ? g_game->GetMission() : nullptr; }
uint32_t TripClock() {
  C_mission* mission = TripMission();
  return mission ? mission->GetTime() : 0;
}

constexpr uint32_t kMaxSavedTrips = 4096;
constexpr uint32_t kMaxSavedRiders = 4096;
constexpr const char kNoCarName[] = "<NONE>";

// The vehicle the human sits in, null on foot (and for anyone not a human).
C_actor* TripVehicle(const C_actor* actor) {
  const C_human* h = AsHuman(const_cast<C_actor*>(actor));
  return h ? h->car.vehicle : nullptr;
}
bool TripIsPerson(const C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorEnemy);
}
// With v null this asks whether every rider is on foot, which the idle state relies on when the
// driver stands too.
bool TripAllIn(const S_ai_car_trip& t, const C_actor* v) {
  for (const C_actor* r : t.riders)
    if (TripVehicle(r) != v) return false;
  return true;
}
// Seat 0 is the driver's and is skipped; nth counts free seats from 0. With four seats and seat 2
// taken, nth = 1 passes seat 1 and returns 3. Returns -1 when too few are free.
int32_t FreeSeat(const C_car* car, int32_t nth) {
  for (int32_t s = 1; s < car->GetSeatCount(); ++s)
    if (!car->GetSeatOccupant(s) && nth-- == 0) return s;
  return -1;
}
int32_t FreeSeats(const C_car* car) {
  int32_t n = 0;
  for (int32_t s = 1; s < car->GetSeatCount(); ++s)
    if (!car->GetSeatOccupant(s)) ++n;
  return n;
}
int32_t TrainPlaces(const C_railway* train) {
  return (train->params.wagon_count + 1) * kTripPlacesPerWagon;
}
void TripLeaveChase(C_actor* car) {
  C_mission* mission = TripMission();
  if (C_car* c = AsCar(car); c && mission) mission->chase.RemoveCar(c);
}
template <class T>
void TripErase(std::vector<T>& v, const T& x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

// ---- joining and leaving ----

void C_ai_car_trips::Join(C_actor* rider, C_actor* driver, const S_vector* destination) {
  if (!rider || !driver) return;
  // Leaving first keeps a rider from being listed twice. If it was the last rider of this same
  // driver, the old trip goes with it and a fresh one is built below.
  RemoveRider(rider);
  for (S_ai_car_trip& t : trips) {
    if (t.driver != driver) continue;
    t.riders.push_back(rider);
    // Without a new destination the trip keeps its old one.
    if (destination) {
      t.flags |= kTripHasDestination;
      t.destination = *destination;
    }
    return;
  }
  S_ai_car_trip t;
  t.riders = {rider};
  t.driver = driver;
  if (destination) {
    t.destination = *destination;
    t.flags = kTripHasDestination;
    C_actor* v = TripVehicle(driver);
    // Both already sit in the same vehicle, so the next Step can send the car without anyone
    // having to get in first.
    if (v && v == TripVehicle(rider)) t.state = kTripBoarding;
  }
  trips.push_back(std::move(t));
}

void C_ai_car_trips::JoinTrip(C_actor* rider, C_actor* driver) { Join(rider, driver, nullptr); }

void C_ai_car_trips::JoinTripToPoint(C_actor* rider, C_actor* driver, const S_vector& destination) {
  Join(rider, driver, &destination);
}

void C_ai_car_trips::RemoveRider(C_actor* rider) {
  for (size_t i = trips.size(); i-- > 0;) {
    S_ai_car_trip& t = trips[i];
    if (std::find(t.riders.begin(), t.riders.end(), rider) == t.riders.end()) continue;
    TripErase(t.riders, rider);
    if (t.riders.empty()) trips.erase(trips.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// ---- seats ----

bool C_ai_car_trips::AllRidersFit(C_actor* driver) const {
  // The answer is false without a trip, with the driver on foot, or in a vehicle that is neither
  // car nor train.
  const S_ai_car_trip* trip = nullptr;
  for (const S_ai_car_trip& t : trips)
    if (t.driver == driver) {
      trip = &t;
      break;
    }
  C_actor* v = TripIsPerson(driver) ? TripVehicle(driver) : nullptr;
  if (!trip || !v) return false;
  const int32_t riders = static_cast<int32_t>(trip->riders.size());
  if (const C_car* car = AsCar(v)) return FreeSeats(car) >= riders;
  if (const C_railway* train = AsRailway(v)) return TrainPlaces(train) >= riders;
  return false;
}

int32_t C_ai_car_trips::GetRiderSeat(const C_actor* rider, C_actor* driver) const {
  C_actor* v = TripVehicle(driver);
  if (!v) return -1;
  for (const S_ai_car_trip& t : trips) {
    if (t.driver != driver) continue;
    const auto at = std::find(t.riders.begin(), t.riders.end(), rider);
    if (at == t.riders.end()) return -1;
    const int32_t index = static_cast<int32_t>(at - t.riders.begin());
    if (const C_car* car = AsCar(v)) {
      // Earlier riders still outside will each take a free seat, so this rider skips as many. If
      // rider 0 sits in seat 1 and rider 1 is on foot, rider 2 gets before = 1 and, with seats 2
      // and 3 free, seat 3. Riders in this vehicle or with it pending are not counted.
      int32_t before = 0;
      for (int32_t i = 0; i < index; ++i) {
        const C_human* h = AsHuman(t.riders[i]);
        if (h && h->car.vehicle != v && h->car.pending_vehicle != v) ++before;
      }
      return FreeSeat(car, before);
    }
    if (const C_railway* train = AsRailway(v)) return index < TrainPlaces(train) ? index : -1;
    return -1;
  }
  return -1;
}

bool C_ai_car_trips::IsRiderWaiting(const C_actor* rider) const {
  for (const S_ai_car_trip& t : trips) {
    if (std::find(t.riders.begin(), t.riders.end(), rider) == t.riders.end()) continue;
    // This compares by the order of the state values, so reordering them changes who counts as
    // waiting.
    if (t.state > kTripIdle) return false;
    if (t.state == kTripDriverOnFoot) return true;
    return (t.flags & kTripCarRemembered) != 0;
  }
  return false;
}

// ---- events ----

void C_ai_car_trips::OnMemberEvent(int32_t code, C_actor* actor) {
  if (code == kTripMemberGone) return RemoveRider(actor);
  if (code == kTripMemberLeaves) {
    for (S_ai_car_trip& t : trips) {
      if (t.state != kTripDriving && t.state != kTripPaused) continue;
      if (std::find(t.riders.begin(), t.riders.end(), actor) == t.riders.end()) continue;
      C_actor* v = TripVehicle(t.driver);
      if (!AsCar(v)) continue;
      TripLeaveChase(v);
      // Step sees the missing rider from this state and returns to boarding, and with a
      // destination the car is sent again once all are back in.
      t.state = kTripInVehicle;
      return;
    }
    return;
  }
  if (code != kTripDriverUse) return;
  for (S_ai_car_trip& t : trips) {
    if (t.driver != actor) continue;
    // The first use pauses the drive and a second one during the pause ends it. The car itself
    // leaves the chase in the next Step.
    if (t.state == kTripDriving) {
      t.state = kTripPaused;
      t.pause_end = TripClock() + kTripPauseMs;
    } else if (t.state == kTripPaused) {
      t.state = kTripDriverOnFoot;
      t.pause_end = 0;
    }
    return;
  }
}

void C_ai_car_trips::ForgetActor(C_actor* actor) {
  if (!actor) return;
  trips.erase(std::remove_if(trips.begin(), trips.end(),
                             [&](const S_ai_car_trip& t) { return t.driver == actor; }),
              trips.end());
  for (S_ai_car_trip& t : trips) {
    if (t.remembered_car == actor) t.remembered_car = nullptr;
    TripErase(t.riders, actor);
  }
  // With the time at zero, and the mission clock past it, Update makes its rider check at once,
  // which erases the trips this call left without riders. The pointers are cleared first because
  // Step follows them.
  rider_check_time = 0;
  Update();
}

// ---- the frame ----

void C_ai_car_trips::Send(S_ai_car_trip& trip, C_actor* car) const {
  C_mission* mission = TripMission();
  C_car* c = AsCar(car);
  if (!mission || !c) return;
  trip.drive_time = TripClock() + kTripDriveMs;
  // One rider hunted by an enemy is enough to enter the car through AddCar, with no target but the
  // destination; otherwise it drives there through AddCarToPoint. The caller sets the new state.
  bool hunted = false;
  for (const C_actor* r : trip.riders) hunted = hunted || IsTargetOfAnyEnemy(r);
  if (hunted)
    mission->chase.AddCar(c, nullptr, 0, 0, trip.destination, 1.0f);
  else
    mission->chase.AddCarToPoint(c, trip.destination, 0, true, 0u);
  dbgPrintf("C_ai_car_trips::Send(%s): %s with %zu riders drives to (%.1f, %.1f)",
            TripActorName(trip.driver), TripActorName(car), trip.riders.size(), trip.destination.x,
            trip.destination.z);
}

void C_ai_car_trips::Step(S_ai_car_trip& t) {
  C_actor* v = TripVehicle(t.driver);
  C_car* car = AsCar(v);
  const uint32_t now = TripClock();
  // Boarding a different vehicle drops the remembered car along with its flag, while getting back
  // into the same one keeps both.
  const auto forget_other_car = [&]() {
    if (t.remembered_car && AsCar(t.remembered_car) && t.remembered_car != v) {
      t.remembered_car = nullptr;
      t.flags &= ~kTripCarRemembered;
    }
  };
  switch (t.state) {
    case kTripBoarding:
      if (!v) {
        t.state = kTripDriverOnFoot;
      } else if (TripAllIn(t, v)) {
        C_human* seat0 = car ? car->GetSeatOccupant(0) : nullptr;
        // The car is sent only with an enemy in seat 0. With the player at the wheel the trip just
        // goes to kTripInVehicle and the player drives.
        if ((t.flags & kTripHasDestination) && car && seat0 && seat0->type == kActorEnemy) {
          Send(t, car);
          t.state = kTripDriving;
        } else {
          t.state = kTripInVehicle;
        }
      }
      return;
    case kTripDriverOnFoot:
      if (v) {
        t.state = kTripBoarding;
        if (car) forget_other_car();
        return;
      }
      // The trip turns idle only after the last rider has also got out.
      for (const C_actor* r : t.riders)
        if (TripVehicle(r)) return;
      t.state = kTripIdle;
      // Nothing is remembered any more once everyone stands.
      if (!t.remembered_car) t.flags &= ~kTripCarRemembered;
      return;
    case kTripDriving: {
      if (!v) {
        t.state = kTripDriverOnFoot;
        return;
      }
      if (!car) {
        t.state = kTripInVehicle;
        return;
      }
      if (!TripAllIn(t, v)) t.state = kTripBoarding;
      C_mission* mission = TripMission();
      // The chase result is read even if a rider is missing, so an arrival or a failed chase
      // overrides the boarding state set just above. Without a mission the value -1 matches
      // neither branch and the trip goes on.
      const int32_t chase = mission ? mission->chase.GetCarState(car) : -1;
      if (chase == 1) {
        dbgPrintf("C_ai_car_trips: the trip of %s arrived", TripActorName(t.driver));
        t.flags |= kTripArrived;
        TripLeaveChase(car);
        // Idle lasts while everyone stays in the same vehicle, so a trip that has arrived is not
        // sent off again until someone gets in or out.
        t.state = kTripIdle;
      } else if (chase >= 2 && chase <= 4) {
        TripLeaveChase(car);
        t.state = kTripDriverOnFoot;
        t.remembered_car = car;
        t.flags |= kTripCarRemembered;
      }
      return;
    }
    case kTripInVehicle:
      if (!v) t.state = kTripDriverOnFoot;
      // The second test may override the first: with the driver out and a rider still inside, the
      // state becomes boarding, and the next Step moves it on to kTripDriverOnFoot.
      if (!TripAllIn(t, v)) t.state = kTripBoarding;
      return;
    case kTripPaused:
      if (!v) {
        t.state = kTripDriverOnFoot;
        t.pause_end = 0;
      } else if (!car) {
        t.state = kTripInVehicle;
        t.pause_end = 0;
      } else if (now <= t.pause_end) {
        // This repeats on every update of the pause, so the car stays out of the chase until Send
        // enters it again.
        TripLeaveChase(car);
        if (!TripAllIn(t, v)) t.state = kTripBoarding;
      } else {
        Send(t, car);
        t.state = kTripDriving;
        t.pause_end = 0;
      }
      return;
    case kTripIdle:
      if (TripAllIn(t, v)) return;
      if (!v) {
        t.state = kTripDriverOnFoot;
      } else {
        t.state = kTripBoarding;
        forget_other_car();
      }
      return;
    default: return;
  }
}

void C_ai_car_trips::Update() {
  const uint32_t now = TripClock();
  bool check = false;
  if (now > rider_check_time) {
    rider_check_time = now + kTripRiderCheckMs;
    check = true;
  }
  // Going down, erasing a trip does not shift those still to be stepped.
  for (size_t i = trips.size(); i-- > 0;) {
    if (i >= trips.size()) continue;
    Step(trips[i]);
    if (!check) continue;
    S_ai_car_trip& t = trips[i];
    for (size_t k = t.riders.size(); k-- > 0;) {
      C_enemy* e = AsEnemy(t.riders[k]);
      if (!e) continue;
      const bool follows = e->actions.FindByType(kActionFollow, nullptr, false);
      const bool fires = e->actions.FindByType(kActionFire, nullptr, false);
      // Only enemies are tested: one that stopped following or has begun to fire leaves the trip.
      // Other riders stay until they are removed by a call.
      if (!follows || fires) t.riders.erase(t.riders.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (t.riders.empty()) trips.erase(trips.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void C_ai_car_trips::GameInit() {
  rider_check_time = 0;
  trips.clear();
}

void C_ai_car_trips::GameDone() {
  for (S_ai_car_trip& t : trips) t.riders.clear();
  trips.clear();
  rider_check_time = 0;
}

// ---- the save blob ----

int32_t C_ai_car_trips::GetSaveSize() const {
  size_t size = 8;
  // The 100 bytes are what Save writes for a trip besides its riders: the rider count, the
  // destination, five words and two names. They must change together with Save and the limits in
  // Load.
  for (const S_ai_car_trip& t : trips) size += 100 + kAiNameField * t.riders.size();
  return static_cast<int32_t>(size);
}

bool C_ai_car_trips::Save(ByteWriter& out) const {
  out.U32(rider_check_time);
  out.U32(static_cast<uint32_t>(trips.size()));
  for (const S_ai_car_trip& t : trips) {
    out.U32(static_cast<uint32_t>(t.riders.size()));
    for (const C_actor* r : t.riders) WriteAiName(out, r);
    WriteVector(out, t.destination);
    out.S32(t.word);
    out.U32(t.flags);
    out.S32(t.state);
    out.U32(t.pause_end);
    out.U32(t.drive_time);
    WriteAiName(out, t.driver);
    if (t.remembered_car)
      WriteAiName(out, t.remembered_car);
    else
      out.FixedString(kNoCarName, kAiNameField);
  }
  return true;
}

bool C_ai_car_trips::Load(ByteReader& in) {
  GameDone();
  const uint32_t check = in.U32();
  const uint32_t count = in.U32();
  // The count is held against the bytes left before anything is read, with 100 per trip as the
  // least a trip can take, so a damaged count cannot start a long loop.
  if (!in.Ok() || count > kMaxSavedTrips || static_cast<uint64_t>(count) * 100 > in.Remaining())
    return false;
  std::vector<S_ai_car_trip> loaded;
  for (uint32_t i = 0; i < count && in.Ok(); ++i) {
    S_ai_car_trip t;
    const uint32_t riders = in.U32();
    // The 96 are the fixed bytes of a trip less the rider count just read; the product is taken in
    // 64 bits so that it cannot wrap.
    if (!in.Ok() || riders > kMaxSavedRiders ||
        static_cast<uint64_t>(riders) * kAiNameField + 96 > in.Remaining()) {
      in.Fail();
      break;
    }
    // Each name is read even if its actor is then dropped, because skipping one would shift all
    // the fields after it. Only enemies come back as riders.
    for (uint32_t k = 0; k < riders; ++k)
      if (C_actor* r = ReadAiName(in); AsEnemy(r)) t.riders.push_back(r);
    t.destination = ReadVector(in);
    t.word = in.S32();
    t.flags = in.U32();
    t.state = in.S32();
    t.pause_end = in.U32();
    t.drive_time = in.U32();
    C_actor* driver = ReadAiName(in);
    t.driver = TripIsPerson(driver) ? driver : nullptr;
    C_actor* car = ReadAiName(in);
    t.remembered_car = AsCar(car) ? car : nullptr;
    // A trip whose driver or riders were not found again is left out, and loading goes on with the
    // next.
    if (t.driver && !t.riders.empty()) loaded.push_back(std::move(t));
  }
  if (!in.Ok()) return false;
  rider_check_time = check;
  // Trips are taken over only after the whole blob was read; after a failure the list stays empty,
  // as GameDone left it.
  trips = std::move(loaded);
  return true;
}
