/*
 * Keeps the cars a train may run into in a grid of ground cells and answers which of them lie near
 * a point. Near rebuilds the whole index through Build when Stale finds another mission, time or
 * list content; between rebuilds CarMoved files single cars anew. An entry's slot number is its
 * place in entries_, and the grid, slots_of_ and found_ all speak in slot numbers, so entries_
 * grows only in Build. Forget drops an actor and forces a rebuild.
 */
#include "game/rail/rail_car_index.h"

#include <algorithm>
#include <cmath>

#include "game/city/traffic_car.h"
#include "game/vehicle/car.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

// Rounding in the look's own distance test stays inside this (m).
constexpr float kRailCarSlack = 0.05f;

}  // namespace

void C_rail_car_index::All(const C_mission* mission, std::vector<S_rail_car>& out) {
  out.clear();
  if (mission)
    for (C_actor* a : mission->active_actors)
      if (C_car* car = AsCar(a)) out.push_back({car, nullptr, 0});
  for (const S_traffic_slot* s : g_traffic_slots)
    if (s && s->active && s->car) out.push_back({s->car, s, 0});
  if (mission)
    for (C_actor* a : mission->idle_actors)
      if (C_car* car = AsCar(a)) out.push_back({car, nullptr, 1});
}

void C_rail_car_index::Clear() {
  built_ = false;
  mission_ = nullptr;
  entries_.clear();
  slots_of_.clear();
  cells_.Clear();
}

void C_rail_car_index::Unfile(uint32_t slot) {
  S_entry& e = entries_[slot];
  cells_.Unfile(slot, e.c0, e.r0, e.c1, e.r1);
  // The inverted range 0 to -1, which a new entry also has, stands for filed nowhere; File may
  // return early and leave it so.
  e.c0 = e.r0 = 0;
  e.c1 = e.r1 = -1;
}

void C_rail_car_index::File(uint32_t slot) {
  S_entry& e = entries_[slot];
  C_car* car = e.car.car;
  Y3D_frame* frame = car->GetFrame();
  if (!frame) return;  // the look passes a car without a frame by
  S_vector lo, hi;
  if (e.car.idle) {
    lo = hi = car->GetPos();
  } else {
    const S_matrix& m = frame->GetWorldMatrix();
    const S_vector a = car->contact.front_point * m, b = car->contact.rear_point * m;
    lo = S_vector(std::min(a.x, b.x), 0.0f, std::min(a.z, b.z));
    hi = S_vector(std::max(a.x, b.x), 0.0f, std::max(a.z, b.z));
  }
  // Widened so that rounding cannot hide a car in the neighbouring cell: a point 0.02 m from a
  // cell border is filed on both sides of it.
  e.c0 = cells_.Cell(lo.x - kRailCarSlack);
  e.r0 = cells_.Cell(lo.z - kRailCarSlack);
  e.c1 = cells_.Cell(hi.x + kRailCarSlack);
  e.r1 = cells_.Cell(hi.z + kRailCarSlack);
  cells_.File(slot, e.c0, e.r0, e.c1, e.r1);
}

bool C_rail_car_index::Stale(const C_mission& mission) const {
  return !built_ || mission_ != &mission || time_ != mission.GetTime() ||
         !active_.Same(mission.active_actors) || !traffic_.Same(g_traffic_slots) ||
         !idle_.Same(mission.idle_actors);
}

void C_rail_car_index::Build(C_mission& mission) {
  entries_.clear();
  slots_of_.clear();
  cells_.Empty();
  auto add = [&](C_car* car, const S_traffic_slot* traffic, uint8_t idle) {
    const auto slot = static_cast<uint32_t>(entries_.size());
    S_entry e;
    e.car = {car, traffic, idle};
    entries_.push_back(e);
    slots_of_[car].push_back(slot);
    File(slot);
  };
  for (C_actor* a : mission.active_actors)
    if (C_car* car = AsCar(a)) add(car, nullptr, 0);
  // Slots off the road are filed too: one that takes the road during the
  // frame is found from then on (its car's tick files it where it drives).
  for (const S_traffic_slot* s : g_traffic_slots)
    if (s && s->car) add(s->car, s, 0);
  for (C_actor* a : mission.idle_actors)
    if (C_car* car = AsCar(a)) add(car, nullptr, 1);
  built_ = true;
  mission_ = &mission;
  time_ = mission.GetTime();
  active_.Take(mission.active_actors);
  traffic_.Take(g_traffic_slots);
  idle_.Take(mission.idle_actors);
}

const std::vector<S_rail_car>& C_rail_car_index::Near(C_mission& mission, const S_vector& p,
                                                      float r) {
  if (Stale(mission)) Build(mission);
  found_.clear();
  // New entries carry stamp 0, so a query must not use it: after a wrap the entries are set to 0
  // and the count goes on from 1.
  if (++stamp_ == 0) {
    for (S_entry& e : entries_) e.stamp = 0;
    stamp_ = 1;
  }
  // A negative or non-finite r counts as 0 here; a non-finite one still leads to the walk over all
  // entries below. With r = 10 the search reaches 10.05 m to each side.
  const float grow = (std::isfinite(r) ? std::max(r, 0.0f) : 0.0f) + kRailCarSlack;
  const int32_t c0 = cells_.Cell(p.x - grow), c1 = cells_.Cell(p.x + grow);
  const int32_t r0 = cells_.Cell(p.z - grow), r1 = cells_.Cell(p.z + grow);
  const bool finite = std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(r);
  if (!finite || C_ground_cells::TooMany(c0, r0, c1, r1)) {
    for (uint32_t slot = 0; slot < entries_.size(); ++slot) found_.push_back(slot);
  } else {
    // A car whose points span several cells is met once per cell; the stamp lets it into found_
    // the first time only.
    cells_.ForEachIn(c0, r0, c1, r1, [this](uint32_t slot) {
      if (entries_[slot].stamp == stamp_) return;
      entries_[slot].stamp = stamp_;
      found_.push_back(slot);
    });
    // Slots were given in list order, so sorting them brings that order back.
    std::sort(found_.begin(), found_.end());
  }
  out_.clear();
  for (uint32_t slot : found_) {
    const S_rail_car& c = entries_[slot].car;
    // A traffic car counts while its slot is on the road with it.
    if (c.slot && (!c.slot->active || c.slot->car != c.car)) continue;
    out_.push_back(c);
  }
  return out_;
}

void C_rail_car_index::CarMoved(const C_actor* actor) {
  if (!built_ || !mission_ || time_ != mission_->GetTime() || !AsCar(actor)) return;
  auto it = slots_of_.find(actor);
  if (it == slots_of_.end()) return;
  // A car that stands in more than one list has one slot for each place.
  for (uint32_t slot : it->second) {
    Unfile(slot);
    File(slot);
  }
}

void C_rail_car_index::Forget(const C_actor* actor) {
  auto it = slots_of_.find(actor);
  if (it == slots_of_.end()) return;
  for (uint32_t slot : it->second) Unfile(slot);
  slots_of_.erase(it);
  // entries_ still holds the car's pointer; Near builds anew before it reads the entries again.
  built_ = false;  // made again at the next look
}
