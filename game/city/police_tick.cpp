// The police manager's frame: the disposal and failure-screen steps that run
// even while it is off, then the red-light check (every 217 ms), the offence
// and pursuit pass (every 330 ms) and the player's escape progress. Timers
// inside the pass count down by the pass period, not by the frame's time.
#include <algorithm>
#include <cmath>

#include "game/ai/hunt_manager.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/human/human.h"
#include "game/navigation/road_graph.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

constexpr int32_t kPass = static_cast<int32_t>(kPolicePassMs);

// Light phases 0..9 as light states; state 1 is red.
constexpr int32_t kLightStateOfPhase[10] = {1, 1, 1, 1, 1, 4, 4, 4, 4, 2};

// Counts a timer down by one pass; when it runs out it stays at 0 and the
// bits go from the word.
template <typename T>
void CountDown(T& timer, uint16_t& word, uint16_t bits) {
  int32_t t = static_cast<int32_t>(timer) - kPass;
  if (t <= 0) {
    t = 0;
    word &= static_cast<uint16_t>(~bits);
  }
  timer = static_cast<T>(t);
}

bool IsFirearm(uint16_t item) { return item >= 5 && item <= 15; }

}  // namespace

void C_police_manager::Tick(uint32_t dt) {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;

  // 1-2. Spent actors go, on and off.
  if (timer_b.Advance(dt)) DisposeFarActors(false);
  TrimSpawnedActors();
  if (!mission) return;

  // 3. An arrest ran out: fade, then the mission-failed screen.
  if (mission->hunts.IsFailCountdownOver())
    mission->FailedScreenCheck(static_cast<uint32_t>(failure_text_id));

  // 4-5. Off, suspended by a typed code, or the mission just began.
  if (!active || (mission->flags & kMissionPoliceSuspended)) return;
  if (mission->ticks < kPoliceFirstFrames) {
    for (auto& s : suspects) {
      s->flags &= kOffencePoliceAttacked | kOffenceForced;
      s->crash_flags = 0;
      s->crash_peak = s->crash_time = 0;
    }
    return;
  }

  // 6. An arrest is under way: the player's pursuit ends without counting.
  if (mission->hunts.GetPoliceItch()) {
    StopPursuit(mission->GetPlayer(), false);
    return;
  }

  // 7. Red lights.
  if (timer_c.Advance(dt))
    for (size_t i = suspects.size(); i-- > 0;)
      if (suspects[i]->car) RedLightCheck(*suspects[i], mission);

  // 8. The pass.
  if (timer_a.Advance(dt)) {
    for (size_t i = suspects.size(); i-- > 0;) PassOne(*suspects[i], mission);
    RoadBlockStep();
    for (size_t i = suspects.size(); i-- > 0;) PassTwo(*suspects[i], mission);
  }

  // 9. Every frame.
  EscapeProgress(mission);
}

void C_police_manager::RedLightCheck(S_police_suspect& s, C_mission* mission) {
  S_vector p, v = s.car->vehicle.motion.velocity;
  s.car->GetWorldPos(&p);
  const C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  const auto check = [&] {
    if (!roads || v.LengthSquared() < 1e-16f) return;
    const uint16_t n = roads->FindNearestPoint(p.x, p.y, p.z);
    if (n >= roads->points.size()) return;
    const S_road_point& point = roads->points[n];
    const uint16_t ra = point.neighbour_a, rb = point.neighbour_b;
    if (ra == kRoadNone || rb == kRoadNone) return;
    S_vector a, b;
    if (!roads->PositionOf(ra, a.x, a.y, a.z) || !roads->PositionOf(rb, b.x, b.y, b.z)) return;
    const bool towards_b = v.AngleTo(b - p) < v.AngleTo(a - p);
    const uint16_t heading = towards_b ? rb : ra;
    if (heading & kRoadPointBit || heading >= roads->nodes.size()) return;
    if (roads->nodes[heading].extra_12 == 0.0f) return;  // no lights at that junction
    if (std::find(bridge_nodes.begin(), bridge_nodes.end(), heading) != bridge_nodes.end()) return;
    const S_vector& h = towards_b ? b : a;
    // The stop line: 1.5 m from the nearest point towards the junction.
    const float fx = h.x - point.x, fz = h.z - point.z;
    const float len = std::sqrt(fx * fx + fz * fz);
    if (len < 1e-6f) return;
    const float ux = fx / len, uz = fz / len;
    const float qx = point.x + 1.5f * ux, qz = point.z + 1.5f * uz;
    const float side = ux * (p.z - qz) - uz * (p.x - qx);  // from the line along F
    if (std::fabs(side) >= 15.0f) return;
    const float now = ux * (p.x - qx) + uz * (p.z - qz);  // from the stop line
    const float before = ux * (s.last_x - qx) + uz * (s.last_z - qz);
    if (now * before > 0.0f) return;
    const int32_t phase =
        std::fabs(fz) >= std::fabs(fx) ? mission->light_phase_b : mission->light_phase_a;
    if (phase < 0 || phase > 9 || kLightStateOfPhase[phase] != 1) return;
    s.flags |= kOffenceRedLight;
    s.minor_time = std::min(s.minor_time + 4000, 10000);
    if (s.level == 0) s.RaiseLevel(1, kReasonRedLight);
  };
  check();
  s.last_x = p.x;
  s.last_z = p.z;
}

void C_police_manager::PassOne(S_police_suspect& s, C_mission* mission) {
  C_human* h = s.actor;
  const bool on_foot = !h->car.vehicle;
  // 1-2. Gun in hand; too fast.
  if (IsFirearm(h->inventory.GetRightHandItem())) {
    s.flags |= kOffenceFirearm;
    if (on_foot) PedestriansLookAtSuspect();
  } else {
    s.flags &= ~kOffenceFirearm;
  }
  if (s.car && s.car->vehicle.GetSpeed() > speed_limit)
    s.flags |= kOffenceSpeeding;
  else
    s.flags &= ~kOffenceSpeeding;

  // 3. Crash marks.
  CountDown(s.crash_peak, s.flags, kOffenceCrashBits);
  CountDown(s.crash_time, s.crash_flags, kOffenceCrashBits);

  // 4. Forbidden ground, while the car is fast on it.
  if (s.flags & kOffenceSurface) {
    if (s.car && s.car->vehicle.GetSpeed() > 11.0f) {
      s.surface_time = static_cast<uint16_t>(std::min(s.surface_time + kPass, 5000));
      if (!s.car->traffic.offence_reported) s.flags &= ~kOffenceSurface;
    } else {
      s.flags &= ~kOffenceSurface;
      s.surface_time = 0;
    }
  }

  // 5. Offence timers. A hidden weapon (armed_time 0) keeps its mark until
  // it is put away.
  CountDown(s.assault_time, s.flags, kOffenceAssault);
  CountDown(s.minor_time, s.flags, kOffenceDamage | kOffenceRedLight);
  if (s.armed_time > 0) CountDown(s.armed_time, s.flags, kOffenceArmed);
  CountDown(s.fire_time, s.flags, kOffenceFired);

  // 6. Dead pursuers are no pursuers.
  std::erase_if(s.pursuers, [](const C_actor* p) { return !p || p->IsDead(); });

  // 7. The escape countdown runs while nobody follows.
  const bool is_player = mission->GetPlayer() == h;
  if (s.pursuit_state > 0) {
    if (s.pursuers.empty()) {
      s.escape_countdown = s.countdown_armed ? s.escape_countdown - kPass : -1;
      if (s.escape_countdown < 0) {
        StopPursuit(h, true);
      } else {
        s.fire_time = std::min(s.fire_time, 2000);
        s.crash_peak = std::min(s.crash_peak, 2000);
        s.assault_time = std::min(s.assault_time, 2000);
      }
    } else if (s.countdown_armed) {
      s.escape_countdown = s.escape_total = 20000 * s.pursuit_state;
      if (is_player) g_hud.SetPoliceProgress(1.0f);
    }
  }

  // 8. The player's escape bar.
  if (is_player) {
    if (s.pursuit_state > 0 && s.countdown_armed)
      g_hud.ShowElements(kHudPoliceBar);
    else
      g_hud.HideElements(kHudPoliceBar);
  }
}

void C_police_manager::PassTwo(S_police_suspect& s, C_mission* mission) {
  C_human* h = s.actor;
  C_hunt_manager& hunts = mission->hunts;
  const bool is_player = mission->GetPlayer() == h;

  // 1-9. The offence level of this pass.
  if ((s.flags & kOffenceSpeeding) && s.car)
    s.RaiseLevel(s.car->vehicle.GetSpeed() > speed_limit_high ? 2 : 1, kReasonSpeeding);
  if (s.flags & kOffenceForced) s.RaiseLevel(2);
  if (s.flags & kOffencePoliceAttacked) s.RaiseLevel(3, kReasonPoliceAttacked);
  if (s.flags & kOffenceRammed) s.RaiseLevel(s.rammed_heavy ? 2 : 1, kReasonRammed);
  if (s.level == 0 && (s.flags & kOffenceFirearm)) {
    const uint16_t item = h->inventory.GetRightHandItem();
    C_car* in_car = h->GetCar();
    if (!h->car.vehicle) {
      s.RaiseLevel(2, kReasonFirearm);
    } else if (in_car && h->weapon.weapon_ready) {
      const bool driver = h->car.seat == 0;
      if ((driver && item >= 6 && item <= 9) || (!driver && item >= 6 && item <= 14))
        s.RaiseLevel(2, kReasonFirearm);
    }
  }
  if (s.flags & kOffenceArmed) s.RaiseLevel(2, kReasonArmed);
  if ((s.flags & kOffenceSurface) && s.surface_time > 5800) s.RaiseLevel(1, kReasonSurface);
  if (s.level == 1 && s.pursuit_state < 2 && s.car && s.car->police_model) s.level = 0;
  if (s.level == 1 && s.ended_pursuits >= 3) s.level = 2;

  // 10. The pursuit follows the level once the police see him.
  if (s.level > s.pursuit_state) {
    if (!s.pursuers.empty()) {
      if (!s.incognito || hunts.WasSeenRecently(h)) {
        if (s.level == 2) hunts.RaiseHuntsToLevel2(h);
        if (s.level == 3) hunts.RaiseHuntsToLevel3(h);
        s.pursuit_state = s.level;
      }
    } else {
      s.pursuit_state = s.level;
    }
  } else if (s.level > 0 && !s.pursuers.empty() && s.incognito && hunts.WasSeenRecently(h)) {
    hunts.LearnTargetVehicle(h);
  }

  // 11-12. Units are sent; without any the pursuit lapses.
  bool send;
  if (s.countdown_armed)
    send = s.incognito ? (s.level > 0 && s.pursuit_state > 0) : s.pursuit_state > 0;
  else
    send = s.level > 0;
  const bool had_none = s.pursuers.empty();
  const int32_t countdown_before = s.escape_countdown;
  const size_t count_before = s.pursuers.size();
  if (send) DispatchUnits(h, false, false);
  if (s.pursuers.size() <= count_before) {
    s.escape_countdown = countdown_before;
  } else if (is_player) {
    g_hud.SetPoliceProgress(1.0f);
  }
  if (had_none && countdown_before < 0 && s.pursuers.empty()) {
    s.pursuit_state = 0;
    s.escape_countdown = -1;
  }

  // 13. The player's police symbol and the support calls.
  if (is_player) ShowPoliceSymbol(s, mission);

  // 14.
  s.level = 0;
}

void C_police_manager::ShowPoliceSymbol(S_police_suspect& s, C_mission* mission) {
  C_human* h = s.actor;
  C_hunt_manager& hunts = mission->hunts;
  int32_t shown = s.pursuit_state;
  if ((s.flags & kOffenceForced) && s.countdown_armed) shown = std::max(shown, 2);
  if (s.flags & kOffencePoliceAttacked) shown = std::max(shown, 3);
  if (shown == 0) {
    g_hud.HideElements(kHudPoliceSymbol);
    return;
  }
  if (s.countdown_armed) shown += 3;
  g_hud.ShowElements(kHudPoliceSymbol);
  if (s.HasLivingPursuers()) {
    s.incognito = hunts.IsTarget(h) && !hunts.KnowsTargetVehicle(h);
  } else if (C_car* car = h->GetCar()) {
    s.incognito = s.known_car != car;
  } else {
    s.incognito = !s.known_on_foot;
  }
  const int32_t number = s.incognito ? 4 : (shown > 3 ? shown - 3 : shown);
  g_hud.SetPoliceSymbol(number, hunts.WasSeenRecently(h) ? 1.0f : 0.4f);
  if (shown == 5 && s.support_stage < 1) {
    s.support_stage = 1;
    CallSupport(h, 4, 200.0f);
  }
  if (shown == 6 && s.support_stage < 2) {
    s.support_stage = 2;
    CallSupport(h, 0, 200.0f);
    CallSupport(h, 0, 200.0f);
  }
}

void C_police_manager::EscapeProgress(C_mission* mission) {
  const S_police_suspect* s = FindSuspect(mission->GetPlayer());
  if (!s || !s->countdown_armed) return;
  float progress = 1.0f;
  if (s->escape_total > 0 && s->escape_countdown < s->escape_total) {
    const float left =
        static_cast<float>(s->escape_countdown) - static_cast<float>(timer_a.accumulated);
    progress =
        std::clamp(left / static_cast<float>(std::max(s->escape_total - kPass, 1)), 0.0f, 1.0f);
  }
  g_hud.SetPoliceProgress(progress);
}
