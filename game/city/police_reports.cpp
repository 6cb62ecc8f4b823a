// Offences reported to the police, and the operations that start and end a
// pursuit. A report raises the suspect's offence level between two passes;
// the pass turns it into a pursuit state.
#include <algorithm>

#include "game/ai/hunt_manager.h"
#include "game/city/police_manager.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// Records offences on a suspect's entry as flags, timers and an offence level, and moves that
// entry through arrest, escape countdown and the end of a pursuit. The reports find the entry by
// actor or by car and do nothing without one, so an actor who is no suspect costs only the lookup.
// Flags and times add up over repeated reports until StopPursuit clears them together.
// StartArrest, RaisePursuitState and SetRoadBlockAlert depend on what is already set: the armed
// countdown, the pursuers or the pursuit state.
C_mission* ReportMission() { return g_game ? g_game->GetMission() : nullptr; }

bool IsMissionPlayer(const C_actor* actor) {
  C_mission* m = ReportMission();
  return m && actor && m->GetPlayer() == actor;
}

// 20, 40 or 60 s to escape for pursuit state 1, 2 or 3; 0 without a pursuit.
int32_t EscapeTime(uint16_t pursuit_state) {
  return pursuit_state >= 1 && pursuit_state <= 3 ? 20000 * pursuit_state : 0;
}

}  // namespace

void C_police_manager::ReportShooting(C_actor* shooter) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(shooter);
  if (!s) return;
  s->RaiseLevel(3, kReasonShooting);
  s->flags |= kOffenceFired;
  // Each shot adds 5 s up to a cap of 60 s, so from zero the twelfth shot reaches the cap and
  // later ones change nothing.
  s->fire_time = std::min(s->fire_time + 5000, 60000);
}

void C_police_manager::ReportAssault(C_actor* actor) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(actor);
  if (!s) return;
  s->RaiseLevel(2, kReasonAssault);
  s->flags |= kOffenceAssault;
  s->assault_time += 5000;
}

void C_police_manager::ReportDamage(C_actor* actor) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(actor);
  if (!s) return;
  s->RaiseLevel(1, kReasonDamage);
  s->minor_time = std::min(s->minor_time + 4000, 20000);
  s->flags |= kOffenceDamage;
}

void C_police_manager::SetSuspectArmed(C_actor* suspect, bool armed, bool visible) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(suspect);
  if (!s) return;
  if (armed) {
    s->flags |= kOffenceArmed;
    // The time is set, not added to, so a later report of the weapon out of sight cuts it to 0
    // while the armed flag stays.
    s->armed_time = visible ? 5000 : 0;
  } else {
    s->flags &= ~kOffenceArmed;
    s->armed_time = 0;
  }
}

void C_police_manager::ReportForbiddenSurface(C_car* car) {
  if (!active) return;
  S_police_suspect* s = FindSuspectByCar(car);
  if (!s) return;
  // The time restarts only when the flag is first raised; repeated reports while the car stays on
  // the surface must not reset it.
  if (!(s->flags & kOffenceSurface)) s->surface_time = 0;
  s->flags |= kOffenceSurface;
}

void C_police_manager::ReportCarCrash(C_car* car, const void* contact, float speed) {
  C_mission* mission = ReportMission();
  // Crashes are ignored until the mission has run kPoliceFirstFrames ticks.
  if (!mission || mission->ticks < kPoliceFirstFrames || !car || !active) return;
  S_police_suspect* s = FindSuspectByCar(car);
  if (!s) return;
  // Only a volume can have an owner; other contacts, and volumes without one, count as a crash
  // into an object.
  C_actor* other =
      CollHitIsVolume(contact) ? static_cast<const S_coll_volume*>(contact)->owner : nullptr;
  int32_t v = 0;
  const auto crash = [&](uint16_t bit) {
    s->flags |= bit;
    s->crash_flags |= bit;
  };
  if (!other) {
    crash(kOffenceCrashObject);
    v = static_cast<int32_t>(speed);
  } else {
    const int32_t type = other->GetType();
    if (type == kActorPlayer || type == kActorCrowd || type == kActorEnemy) {
      if (speed > 2.8f) {
        crash(kOffenceCrashHuman);
        if (s->level < 3) {
          // More than five witnesses give level 3 at once; otherwise the speed decides. With 6
          // witnesses a hit at 3.0 gives 3, with 2 witnesses it gives 1, and at 10.0 it gives 2.
          // The maximum keeps a higher level already reached.
          const uint16_t n = s->witnesses > 5 ? 3 : (speed >= 8.3f ? 2 : 1);
          s->level = std::max(s->level, n);
          s->reason = kReasonCrash;
        }
        v = 2000;
      }
    } else if (type == kActorCar) {
      if (speed > 4.2f) {
        crash(kOffenceCrashCar);
        s->RaiseLevel(speed > 13.9f ? 2 : 1, kReasonCrash);
        v = 1000;
      }
    } else if (speed > 8.3f) {
      crash(kOffenceCrashObject);
      s->RaiseLevel(speed > 19.4f ? 2 : 1, kReasonCrash);
      v = 500;
    }
  }
  // The peak keeps the worst crash while the time adds up: hitting a person (v = 2000) adds 4000,
  // so five such hits reach the cap of 20000. An impact below its threshold leaves v at 0 and adds
  // nothing.
  s->crash_peak = std::min(std::max(s->crash_peak, v), 4000);
  s->crash_time = std::min(s->crash_time + 2 * v, 20000);
}

void C_police_manager::ReportPoliceCarRammed(C_actor* actor, C_car* police_car, float speed) {
  S_police_suspect* s = FindSuspect(actor);
  if (!s || speed < 2.8f) return;
  s->rammed_heavy = speed > 9.7f ? 1 : 0;
  s->flags |= kOffenceRammed;
  s->rammed_car = police_car;
  // Filling the accumulated time up to the period makes timer_a due without waiting out the rest
  // of its interval.
  timer_a.accumulated = timer_a.period;
}

void C_police_manager::ReportPoliceAttacked(C_actor* actor) {
  S_police_suspect* s = FindSuspect(actor);
  if (!s) return;
  s->flags |= kOffencePoliceAttacked;
  timer_a.accumulated = timer_a.period;
}

void C_police_manager::CountWitness(C_actor* actor) {
  if (!active || !actor) return;
  for (auto& s : suspects)
    if (s->actor == actor) ++s->witnesses;
}

void C_police_manager::OnSuspectEntersCar(C_actor* actor, C_car* car) {
  if (!active || !car) return;
  S_police_suspect* s = FindSuspect(actor);
  if (!s || s->pursuers.empty()) return;
  // One occupied seat is enough for a single sighting update; entering an empty car reports
  // nothing.
  for (const S_car_seat& seat : car->seating.seats)
    if (seat.occupant) {
      if (C_mission* m = ReportMission()) m->hunts.UpdateTargetSighting(actor, nullptr, 1);
      return;
    }
}

void C_police_manager::OnSuspectItem(C_actor* suspect, C_car* police_car) {
  OnSuspectEntersCar(suspect, police_car);
}

void C_police_manager::ForceArrest(C_actor* actor, bool on, bool arm) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(actor);
  if (!s) return;
  if (on) {
    s->flags |= kOffenceForced;
    if (arm) s->countdown_armed = 1;
  } else {
    // Switching the force off leaves countdown_armed as it is; StopPursuit clears that.
    s->flags &= ~kOffenceForced;
  }
}

void C_police_manager::StartArrest(C_actor* actor) {
  S_police_suspect* s = FindSuspect(actor);
  if (!s) return;
  // The check on countdown_armed keeps repeated calls from restarting the time. In pursuit state 2
  // the first call sets both values to 40000. If ForceArrest armed the countdown earlier, the text
  // and the times are skipped.
  if (!s->countdown_armed && IsMissionPlayer(actor)) {
    g_hud.ShowText(kTextArrestStarted, 0xFFFF0000u);
    s->escape_countdown = s->escape_total = EscapeTime(s->pursuit_state);
  }
  s->countdown_armed = 1;
}

void C_police_manager::StopPursuit(C_actor* actor, bool count) {
  S_police_suspect* s = FindSuspect(actor);
  if (!s) return;
  s->flags = s->crash_flags = 0;
  s->armed_time = s->fire_time = s->crash_peak = s->crash_time = 0;
  s->assault_time = s->minor_time = 0;
  s->surface_time = 0;
  s->road_block_alert = 0;
  if (count && !IsMissionPlayer(actor)) ++s->ended_pursuits;
  s->pursuit_state = s->level = 0;
  // -1 marks no countdown, as distinct from 0, which EscapeTime gives without a pursuit.
  s->escape_countdown = -1;
  s->witnesses = s->support_stage = 0;
  s->countdown_armed = s->incognito = 0;
  s->rammed_car = nullptr;
}

void C_police_manager::RaisePursuitState(C_actor* actor, bool to_three) {
  S_police_suspect* s = FindSuspect(actor);
  if (!s || s->pursuers.empty()) return;
  // The maximum means a call can only raise the state: asking for 2 while in state 3 leaves 3.
  s->pursuit_state = std::max<uint16_t>(s->pursuit_state, to_three ? 3 : 2);
}

void C_police_manager::SetKnownVehicle(C_actor* actor, C_car* car, bool on_foot) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(actor);
  if (!s || s->car == s->known_car) return;
  s->known_car = car;
  s->known_on_foot = on_foot ? 1 : 0;
}

void C_police_manager::SetRoadBlockAlert(C_actor* actor) {
  if (!active) return;
  S_police_suspect* s = FindSuspect(actor);
  // RoadBlockStep reads this alert; it takes an armed countdown and pursuit state 3 or more, and
  // holds until StopPursuit clears it.
  if (s && s->countdown_armed && s->pursuit_state > 2) s->road_block_alert = 1;
}
