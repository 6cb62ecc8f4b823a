/*
 * Runs a race frame by frame. C_race_manager::Update steps the racers, then works on either the
 * countdown or the running race, depending on race_started. On a slower tick UpdateRacerProgress
 * moves a racer's race_segment along the linked path and counts a lap when the racer leaves the
 * first segment forwards. The list is then sorted with CompareRaceOrder, and the index in it
 * becomes the position. Finish and the opponents' speed factors build on that position, so
 * progress, sorting and numbering have to stay in this order.
 */
#include "game/racing/race_progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "game/ai/car_driver.h"
#include "game/framework/text_db.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/racing/race_geometry.h"
#include "game/racing/race_manager.h"
#include "game/racing/race_menus.h"
#include "game/ui/hud.h"
#include "game/ui/menu_screen.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/random.h"

namespace {

constexpr uint32_t kCountdownLights = 4;
constexpr float kTimeMessageSeconds = 2.0f;

// A racer's car is out of the race: destroyed (mode 2), or its figure dead.
bool OutOfRace(const C_racer& r) {
  const bool wrecked = r.car && r.car->GetMode() == kModeHeld;
  if (r.player) return r.player->IsDead() || !r.player->IsAlive() || wrecked;
  return r.driver && wrecked;
}

// The cross-line of a segment in the ground plane: a point on it and its
// unit normal, pointed towards `towards`. A line without length takes the
// way to `towards` as its normal.
struct S_cross_line {
  float x = 0.0f, z = 0.0f, nx = 0.0f, nz = 0.0f;
  float Distance(const S_vector& p) const { return (p.x - x) * nx + (p.z - z) * nz; }
};

// Turning the line's direction (dx, dz) by a quarter gives the normal (-dz, dx). A line from (0,
// 0) to (10, 0) gives (0, 1); if `towards` lies at a lower z than the mid point, the flip at the
// end makes it (0, -1).
S_cross_line CrossLine(const S_race_segment& s, const S_vector& towards) {
  S_cross_line l;
  l.x = s.chain_point.x;
  l.z = s.chain_point.z;
  float dx = s.side_point.x - s.chain_point.x, dz = s.side_point.z - s.chain_point.z;
  float len2 = dx * dx + dz * dz;
  if (len2 > 1e-8f) {
    const float len = std::sqrt(len2);
    l.nx = -dz / len;
    l.nz = dx / len;
  } else {
    dx = towards.x - s.mid_point.x;
    dz = towards.z - s.mid_point.z;
    len2 = dx * dx + dz * dz;
    // If `towards` coincides with the mid point too, the length 1 avoids a division by zero and
    // the normal stays almost zero.
    const float len = len2 > 1e-8f ? std::sqrt(len2) : 1.0f;
    l.nx = dx / len;
    l.nz = dz / len;
  }
  if ((towards.x - s.mid_point.x) * l.nx + (towards.z - s.mid_point.z) * l.nz < 0.0f) {
    l.nx = -l.nx;
    l.nz = -l.nz;
  }
  return l;
}

// The list order of a comparison (negative: a first), sorted in place;
// racers that compare equal keep their order.
template <class Compare>
void SortList(std::array<C_racer*, kMaxRacers>& list, uint32_t n, Compare compare) {
  // Insertion sort: a racer moves forward only while it compares strictly less, which is what
  // keeps equal racers in order. An empty slot stops the move, so racers are not sorted across it.
  for (uint32_t i = 1; i < n; ++i)
    for (uint32_t j = i; j > 0 && list[j] && list[j - 1] && compare(*list[j], *list[j - 1]) < 0;
         --j)
      std::swap(list[j], list[j - 1]);
}

// -1 for a racer without a segment ranks it behind racers that have one, as long as laps and
// start_lane are equal.
int32_t SegmentIndex(const C_racer& r) {
  return r.race_segment ? static_cast<int32_t>(r.race_segment->index) : -1;
}

}  // namespace

std::string FormatRaceTime(uint32_t prefix_text, uint32_t text_id, uint32_t ms) {
  const char* text = g_text_db.GetText(text_id);
  char out[256];
  // 83456 ms gives 1 minute, 23 seconds and 456 thousandths, written 1:23:456. Minutes are not
  // wrapped into hours.
  const int minutes = static_cast<int>(ms / 60000), seconds = static_cast<int>(ms / 1000 % 60);
  const int thousandths = static_cast<int>(ms % 1000);
  if (prefix_text)
    std::snprintf(out, sizeof out, "%s~%s %d:%02d:%03d", g_text_db.GetText(prefix_text),
                  text ? text : "", minutes, seconds, thousandths);
  else
    std::snprintf(out, sizeof out, "%s %d:%02d:%03d", text ? text : "", minutes, seconds,
                  thousandths);
  return out;
}

void ShowTimeMessage(uint32_t prefix_text, uint32_t text_id, uint32_t ms) {
  const C_race_manager* race = CurrentRace();
  // Without a current race the message is still shown.
  if (race && race->player.done) return;
  g_hud.ShowCenterMessage(FormatRaceTime(prefix_text, text_id, ms).c_str(), kTimeMessageSeconds);
}

float CatchUpFactor(bool ahead, float d, uint32_t difficulty) {
  // The first row holds the factors for the greater distance, the second those for the middle one;
  // the column is the difficulty. A racer 120 ahead at difficulty 2 gets kAhead[1][2] = 0.9, one
  // 200 behind gets kBehind[1][2] = 1.05.
  static constexpr float kAhead[2][5] = {{0.3f, 0.6f, 0.8f, 0.9f, 1.0f},
                                         {0.4f, 0.8f, 0.9f, 1.0f, 1.0f}};
  static constexpr float kBehind[2][5] = {{0.9f, 1.0f, 1.1f, 1.05f, 1.1f},
                                          {0.9f, 1.0f, 1.05f, 1.06f, 1.07f}};
  // Keeps the column index inside the five entries of a row.
  if (difficulty > 4) return 1.0f;
  const float a = std::fabs(d);
  if (ahead) {
    if (a > 150.0f) return kAhead[0][difficulty];
    if (a > 100.0f) return kAhead[1][difficulty];
    return 1.0f;
  }
  if (a > 300.0f) return kBehind[0][difficulty];
  if (a > 150.0f) return kBehind[1][difficulty];
  return 1.0f;
}

// Negative puts a in front. The keys count in this order: retired racers last and by place among
// themselves, more laps first, racers off the start lane before those still on it, then the
// segment and last the fraction within it.
int CompareRaceOrder(const C_racer& a, const C_racer& b) {
  if (a.retired && b.retired) return a.place < b.place ? -1 : a.place > b.place ? 1 : 0;
  if (a.retired) return 1;
  if (b.retired) return -1;
  if (a.laps != b.laps) return a.laps > b.laps ? -1 : 1;
  if (a.start_lane != b.start_lane) return a.start_lane ? 1 : -1;
  const int32_t ia = SegmentIndex(a), ib = SegmentIndex(b);
  if (ia != ib) {
    // Segment 0 after the line is the last stretch of the lap.
    if (ib == 0 && !b.start_lane) return 1;
    // With equal laps and start_lane clear, a on segment 0 beats b on segment 40, because leaving
    // segment 0 is what completes the lap. With start_lane set, segment 0 is simply the lowest
    // index and ranks behind segment 1.
    if (ia != 0) return ia > ib ? -1 : 1;
    if (!a.start_lane) return -1;
    return ia > ib ? -1 : 1;
  }
  if (a.section_fraction != b.section_fraction)
    return a.section_fraction > b.section_fraction ? -1 : 1;
  return 0;
}

// Orders by the smallest grid_key. The key -1 means no time and goes behind every real time,
// although it is the smallest number; retired racers go last of all.
int CompareStartOrder(const C_racer& a, const C_racer& b) {
  if (a.retired && b.retired) return 0;
  if (a.retired) return 1;
  if (b.retired) return -1;
  if (a.grid_key == -1 && b.grid_key == -1) return 0;
  if (a.grid_key == -1) return 1;
  if (b.grid_key == -1) return -1;
  return a.grid_key < b.grid_key ? -1 : a.grid_key > b.grid_key ? 1 : 0;
}

void C_race_manager::SortRaceList() { SortList(racers, racers_in_race, CompareRaceOrder); }
void C_race_manager::SortStartList(uint32_t count) {
  // The caller's count is cut to the array size, since SortList does not check it.
  SortList(racers, std::min(count, kMaxRacers), CompareStartOrder);
}

// ---- where a racer is ----

bool C_race_manager::TestSegment(const S_race_segment& s, const S_vector& x, float& fraction) {
  // A stretch lies between the previous segment's line and this one's, so a segment without a
  // predecessor can never contain a racer.
  if (!s.previous) return false;
  const S_race_segment& p = *s.previous;
  const float d1 = CrossLine(p, s.mid_point).Distance(x);
  const float d2 = CrossLine(s, p.mid_point).Distance(x);
  // Both distances count towards the other line: a point between the lines
  // has both at least 0, and their sum is the width of the stretch there.
  const float sum = d1 + d2;
  // Written as a negation so that a NaN is rejected as well as a sum of zero or less.
  if (!(sum > 0.0f)) return false;
  // With d1 = 3 and d2 = 9 the racer is at 0.25 of the stretch. With d1 = -2 and d2 = 10 it is
  // still before the first line, and u = -0.25 is rejected below.
  const float u = d1 / sum;
  if (!(u >= 0.0f && u <= 1.0f)) return false;
  fraction = u;
  return true;
}

// Returns 0 for the current segment, 1 for the next, -1 for the previous and -100 for none of
// them. It stores the fraction but leaves race_segment alone, so the caller can handle laps before
// moving it. The lines are treated as endless and a distant stretch could match too, which is why
// the neighbours are tried before FindRacerSegment searches the whole path.
int32_t C_race_manager::LocateRacer(C_racer& r) {
  if (!r.car || !r.race_segment) return -100;
  const S_vector x = *r.car->GetEndPoint(true);
  float u = 0.0f;
  // The current segment is tested first, so a racer exactly on the line between two stretches
  // stays where it is.
  if (TestSegment(*r.race_segment, x, u)) {
    r.section_fraction = u;
    return 0;
  }
  if (r.race_segment->next && TestSegment(*r.race_segment->next, x, u)) {
    r.section_fraction = u;
    return 1;
  }
  if (r.race_segment->previous && TestSegment(*r.race_segment->previous, x, u)) {
    r.section_fraction = u;
    return -1;
  }
  return -100;
}

int32_t C_race_manager::FindRacerSegment(C_racer& r) {
  if (!r.car || !circuit) return -1;
  const S_vector x = *r.car->GetEndPoint(true);
  // The first match in path order wins. The caller uses the returned index to look up race_path,
  // so a segment's index must equal its place in that vector.
  for (const auto& s : circuit->race_path) {
    float u = 0.0f;
    if (TestSegment(*s, x, u)) {
      r.section_fraction = u;
      return static_cast<int32_t>(s->index);
    }
  }
  return -1;
}

// ---- laps, splits and the finish ----

void C_race_manager::UpdateRacerProgress(C_racer& r) {
  if (!circuit || circuit->race_path.empty()) return;
  const S_race_segment* first = GetFirstSegment(*circuit);
  const int32_t where = LocateRacer(r);
  // Also taken by a racer that has no segment yet. The racer is put on whatever segment is found
  // without counting laps or splits; if none is found, it keeps the old one.
  if (where == -100) {
    const int32_t found = FindRacerSegment(r);
    if (found >= 0) r.race_segment = circuit->race_path[static_cast<size_t>(found)].get();
    return;
  }
  if (where == -1) {
    // Backing over the line into the first segment takes a lap away, so that crossing it again
    // does not gain one: from laps 0 it goes to -1 and back to 0. Clearing start_lane makes the
    // new crossing count, and clearing lap_timing_armed keeps that crossing from being recorded as
    // a lap time.
    if (r.race_segment->previous == first) {
      --r.laps;
      if (r.is_player) g_hud.SetRaceCountB(r.laps + 1, static_cast<int32_t>(laps));
      r.start_lane = 0;
      r.lap_timing_armed = 0;
    }
    r.race_segment = r.race_segment->previous;
    return;
  }
  if (where != 1) return;
  S_race_segment* left = r.race_segment;
  // Leaving the middle segment forwards asks for a rebuild, for example index 20 on a path of 40.
  if (left->index == circuit->race_path.size() / 2) r.rebuild_request = 1;
  // The line is crossed on leaving the first segment. A racer still on the start lane only begins
  // its first lap here, so nothing is counted.
  if (left == first && !r.start_lane) {
    ++r.laps;
    if (r.is_player) g_hud.SetRaceCountB(r.laps + 1, static_cast<int32_t>(laps));
    if (r.lap_timing_armed)
      RecordLapTime(r, race_time);
    else
      r.lap_timing_armed = 1;
    if (mode == kRaceModeQualification && r.is_player)
      r.grid_key = static_cast<int32_t>(race_time - r.lap_start);
    // Must come after the lap time has been taken, as grid_key above is measured from the old
    // lap_start.
    r.lap_start = race_time;
    if (!r.done)
      dbgPrintf("C_race_manager: %s completes lap %d of %u in position %d at %u:%02u.%03u",
                r.name.c_str(), r.laps, laps, r.position, race_time / 60000, race_time / 1000 % 60,
                race_time % 1000);
    // A racer already done (driving on after its finish) does not finish again.
    if (r.laps == static_cast<int32_t>(laps) && !r.done) {
      if (IsChampionshipRace()) RecordRaceTime(r);
      // The position is the one from the previous tick's sort, because the list is sorted only
      // after all racers have been moved.
      r.Finish(static_cast<uint32_t>(r.position), race_time);
    }
  }
  for (const auto& s : circuit->race_path) s->split_time = 0;
  if (left->split_point) {
    left->split_time = race_time - r.lap_start;
    if (r.is_player && !r.done) ShowTimeMessage(0, kTextSplitTime, left->split_time);
  }
  r.race_segment = left->next;
  // Two segments past the start of the path the racer has left the start lane for good, and its
  // next crossing counts as a timed lap. Waiting for the second segment keeps start_lane set while
  // the racer is just beyond the line.
  if (r.race_segment == first->next->next) {
    r.start_lane = 0;
    r.lap_timing_armed = 1;
    if (r.driver) r.rebuild_request = 1;
  }
}

void C_racer::Finish(uint32_t finish_place, uint32_t race_time) {
  // Set before the message test below, so the player's own finish shows no centre message.
  done = 1;
  place = finish_place;
  finish_time = race_time;
  C_race_manager* race = CurrentRace();
  if (!race) return;
  if (race->IsChampionshipRace()) {
    // A retired racer is stored with place 0 in the round, whatever finish_place was. The
    // standings are updated afterwards because the round has to hold the new place first.
    SetRoundPlace(*race->round, race->OpponentIndex(*this), retired ? 0 : place);
    race->UpdateStandings();
  }
  dbgPrintf("C_racer::Finish(%s): place %u, %u:%02u.%03u", name.c_str(), place,
            race_time / 60000, race_time / 1000 % 60, race_time % 1000);
  if (!race->player.done) {
    char text[96];
    std::snprintf(text, sizeof text, "%u %s", place, name.c_str());
    g_hud.ShowCenterMessage(text, kTimeMessageSeconds);
  }
}

// Hands out the places after the highest one already taken, in list order, so the list should be
// sorted beforehand. With places 1 and 2 taken, the next racers not yet done get 3, 4 and 5. It
// sets no finish time and does not touch the championship standings.
void C_race_manager::AssignRemainingPlaces() {
  uint32_t next = 0;
  for (uint32_t i = 0; i < racers_in_race; ++i)
    if (racers[i] && !racers[i]->retired) next = std::max(next, racers[i]->place);
  for (uint32_t i = 0; i < racers_in_race; ++i) {
    C_racer* r = racers[i];
    if (!r || r->done) continue;
    r->done = 1;
    r->place = ++next;
  }
}

void C_race_manager::SimulateQualifying() {
  const float f = GetDifficultyFactor();
  for (uint32_t i = 0; i < opponent_count && i + 1 < kMaxRacers; ++i) {
    C_racer* o = opponents[i];
    if (!o) continue;
    const uint32_t reference = GetRowLapTime(GetCarClassRow(o->car_id));
    // With a reference of 60000 ms, f = 1 and a random value of 0.5 the factor is 1.075, about
    // 64500 ms.
    const float t = static_cast<float>(reference) * (0.85f + 0.15f * f + 0.15f * RandomFloat());
    const uint32_t ms = static_cast<uint32_t>(t);
    o->grid_key = static_cast<int32_t>(ms);
    o->finish_time = ms;
    // Opponents fill the list from slot 1 on; slot 0 is left untouched.
    racers[i + 1] = o;
  }
}

// Works out both factors afresh from the driver factors, the catch-up factor and the racer's
// skill, so repeated calls do not add up.
void C_race_manager::AdjustOpponentSpeeds() {
  for (uint32_t i = 0; i < racers_in_race; ++i) {
    C_racer* r = racers[i];
    if (!r || !r->driver) continue;
    float a = 1.0f, b = 1.0f;
    GetDriverFactors(a, b);
    // Truncation decides which distance band applies: 150.9 becomes 150, which is not above 150.
    // The sign is dropped in CatchUpFactor, so the positions tell who is ahead.
    const float d = std::trunc(GetTrackDistance(player, *r));
    const float k = CatchUpFactor(r->position < player.position, d, difficulty);
    r->driver->racing_factor_in_view = a * k * r->skill;
    r->driver->racing_factor_out_of_view = b * k * r->skill;
  }
}

// Positive when b is ahead of a. It adds whole segment lengths and ignores the fractions, so two
// racers on the same segment and lap are 0 apart.
float C_race_manager::GetTrackDistance(const C_racer& a, const C_racer& b) const {
  if (!circuit || !a.race_segment || !b.race_segment) return 0.0f;
  const auto& path = circuit->race_path;
  const size_t n = path.size();
  const size_t ia = std::min<size_t>(a.race_segment->index, n), ib = std::min<size_t>(b.race_segment->index, n);
  auto sum = [&](size_t from, size_t to) {
    float s = 0.0f;
    for (size_t i = from; i < to; ++i) s += path[i]->length;
    return s;
  };
  if (a.laps == b.laps) {
    if (ib > ia) return sum(ia, ib);
    if (ib < ia) return -sum(ib, ia);
    return 0.0f;
  }
  // The way runs over the end of the path: with four segments of length 100, a on 3 and b on 1 a
  // lap ahead gives 100 + 100 = 200. Being several laps ahead gives the same distance as one.
  if (a.laps < b.laps) return sum(ia, n) + sum(0, ib);
  return -(sum(ib, n) + sum(0, ia));
}

// ---- the frame ----

void C_race_manager::Update(int32_t dt_ms) {
  // A negative step would turn into a huge unsigned one and upset every accumulator below.
  const uint32_t dt = dt_ms > 0 ? static_cast<uint32_t>(dt_ms) : 0;
  // 1. The racers drive (a retirement re-sorts the list: step a copy).
  if (mode == kRaceModeQualification) {
    player.Update(dt);
  } else {
    const std::array<C_racer*, kMaxRacers> list = racers;
    for (uint32_t i = 0; i < racers_in_race; ++i)
      if (list[i]) list[i]->Update(dt);
  }

  if (!race_started) {
    // 2. The countdown.
    if (script_race && !start_screen_shown) {
      RunMenu(CreateRaceMenuScreen("damageanddifficulty"), false);
      start_screen_shown = 1;
      // car_damage is read only after the menu has run, and start_screen_shown makes this block
      // run once.
      if (!car_damage) {
        for (uint32_t i = 0; i < ranked_racers && i < kMaxRacers; ++i)
          if (racers[i] && racers[i]->car) racers[i]->car->drive.forced_detail_off |= kRaceNoDamageBit;
      }
      if (car_damage) {
        g_input_mode |= kHudCarDamage;
        g_hud.car_display.damage = 0.0f;
      } else {
        g_input_mode &= ~kHudCarDamage;
      }
    }
    countdown_acc += dt;
    if (countdown_acc > countdown_period) {
      countdown_acc -= countdown_period;
      g_hud.SetRaceStart(static_cast<int32_t>(countdown_step));
      ++countdown_step;
      // Counting from step 0, the HUD gets 0, 1, 2 and 3, and the race starts in the same frame as
      // the 3.
      if (countdown_step >= kCountdownLights) {
        for (uint32_t i = 0; i < racers_in_race; ++i)
          if (racers[i] && racers[i]->car && racers[i]->car->race.map_marks > 0)
            --racers[i]->car->race.map_marks;
        race_started = 1;
        race_start = timeGetTime();
        race_time = 0;
        dbgPrintf("C_race_manager: the race starts, %u racer%s", racers_in_race,
                  racers_in_race == 1 ? "" : "s");
        // In a script race the first racer of the list drops out at once. Its driver is released
        // and throttle and brake go to zero before it retires, so the car is not left with its
        // last pedal input.
        if (script_race && racers_in_race > 0 && racers[0]) {
          // Refers to the racer and not to the list slot, so it stays correct when Retire sorts
          // the list again.
          C_racer& out = *racers[0];
          if (out.driver) {
            out.driver.reset();
            C_mission* mission = g_game ? g_game->GetMission() : nullptr;
            if (mission && out.driver_frame)
              mission->DetachSteeringWheel(static_cast<Y3D_model*>(out.driver_frame));
            if (out.car) {
              out.car->vehicle.SetThrottle(0.0f, true);
              out.car->vehicle.SetBrake(0.0f);
            }
          }
          out.Retire(1);
          dbgPrintf("C_race_manager: %s drops out at the start", out.name.c_str());
        }
      }
      countdown_acc = 0;
      // Once the race has started the same accumulator drives the progress tick, so the first tick
      // comes after this period and the later ones after kProgressTickMs.
      countdown_period = kCountdownStepMs;
    }
  } else {
    // 3. The race runs: its clock, then progress every 500 ms.
    race_time += dt;
    g_hud.SetRaceTimeA(race_time);
    g_hud.SetRaceTimeB(race_time - player.lap_start);
    countdown_acc += dt;
    if (countdown_acc > countdown_period) {
      countdown_acc = 0;
      countdown_period = kProgressTickMs;
      if (mode == kRaceModeQualification) {
        UpdateRacerProgress(player);
        // The player is alone on the track here, so no sorting is needed.
        player.position = 1;
        g_hud.SetRaceCountA(1, static_cast<int32_t>(racers_in_race));
        if (player.player && !player.retired && OutOfRace(player)) player.Retire(1);
      } else {
        for (uint32_t i = 0; i < racers_in_race; ++i)
          if (racers[i]) UpdateRacerProgress(*racers[i]);
        SortRaceList();
        for (uint32_t i = 0; i < racers_in_race; ++i)
          if (racers[i]) racers[i]->position = static_cast<int32_t>(i) + 1;
        g_hud.SetRaceCountA(player.position, static_cast<int32_t>(racers_in_race));
        for (uint32_t i = 0; i < racers_in_race; ++i) {
          C_racer* r = racers[i];
          // Skipping racers that are done or retired is what ends the restarts below, so Retire
          // has to set one of these flags.
          if (!r || r->done || r->retired || !OutOfRace(*r)) continue;
          r->Retire(1);
          // The loop's ++i wraps this value round to 0.
          i = static_cast<uint32_t>(-1);  // the list was sorted again: from the first
        }
      }
      if (player.car && player.race_segment) {
        const S_vector to_mid = player.race_segment->mid_point - player.car->GetPos();
        // The segment's mid point is at the far end of the stretch, so a negative product means
        // the car is facing away from where it should go.
        if (to_mid.Dot(player.car->GetDir()) < 0.0f) {
          // Keeps the time at which the wrong way began. 0 stands for the right way, which works
          // because race_time is above 0 by the first tick.
          if (wrong_way_since == 0) wrong_way_since = race_time;
        } else {
          wrong_way_since = 0;
        }
      }
      if (wrong_way_since != 0 && race_time - wrong_way_since > kWrongWayMs && !player.done)
        g_input_mode |= kHudWrongWay;
      else
        g_input_mode &= ~kHudWrongWay;
      if (car_damage && player.car) g_hud.car_display.damage = 1.0f - player.car->GetDamage();
    }
    // Has its own accumulator, so the speeds are adjusted independently of the progress tick but
    // use the positions it set last.
    speed_adjust_acc += dt;
    if (speed_adjust_acc > speed_adjust_period) {
      speed_adjust_acc = 0;
      speed_adjust_period = kSpeedAdjustMs;
      AdjustOpponentSpeeds();
    }
  }

  // 4. The player's lap segments.
  if (!player.done && player.car) {
    const S_vector at = player.car->GetPos();
    // Runs in every frame, during the countdown too. The movement passed is the old position minus
    // the new one, so last_position must be updated after the call.
    TrackLapSegment(dt, at, lap_tracker.last_position - at, player.car->vehicle.GetSpeed());
    lap_tracker.last_position = at;
  }

  // 5. The spectator camera moves on through the field.
  if (watch_period != 0) {
    watch_acc += dt;
    if (watch_acc > watch_period) {
      watch_acc -= watch_period;
      WatchRacer(watched_racer + 1);
    }
  }
}
