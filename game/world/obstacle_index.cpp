/*
 * Narrows a sweep down to the actors whose reach lies near it. Candidates is the way in: it calls
 * Build when the mission, its clock or its lists differ from those the index was made from, then
 * collects slots and turns them into actors. Build numbers the actors and files each one, and
 * ActorMoved files a single one again within the same frame. A slot number links the entry, the
 * map, the grid and the anywhere list, so entries are not erased one by one.
 */
#include "game/world/obstacle_index.h"

#include <algorithm>
#include <cmath>

#include "game/framework/actor.h"
#include "game/world/ground_cells.h"
#include "game/world/mission.h"

namespace {

// Rounding in the actors' own tests stays inside this (m).
constexpr float kObstacleReachSlack = 0.05f;

}  // namespace

void C_obstacle_index::Clear() {
  built_ = false;
  mission_ = nullptr;
  entries_.clear();
  slot_of_.clear();
  cells_.Clear();
  anywhere_.clear();
}

// Works from the cells stored by File, not from where the actor is now, so it must come before
// filing anew. The range 0 to -1 it leaves means no cells.
void C_obstacle_index::Unfile(uint32_t slot) {
  S_entry& e = entries_[slot];
  if (e.reach == kReachAnywhere) {
    auto it = std::find(anywhere_.begin(), anywhere_.end(), slot);
    if (it != anywhere_.end()) anywhere_.erase(it);
  }
  cells_.Unfile(slot, e.c0, e.r0, e.c1, e.r1);
  e.c0 = e.r0 = 0;
  e.c1 = e.r1 = -1;
  e.reach = kReachNone;
}

// Expects a slot that is new or just unfiled; otherwise old grid cells or a second anywhere entry
// would remain.
void C_obstacle_index::File(uint32_t slot) {
  S_entry& e = entries_[slot];
  S_vector lo, hi;
  e.reach = e.actor->ObstacleReach(lo, hi);
  if (e.reach == kReachBox) {
    e.c0 = cells_.Cell(lo.x - kObstacleReachSlack);
    e.r0 = cells_.Cell(lo.z - kObstacleReachSlack);
    e.c1 = cells_.Cell(hi.x + kObstacleReachSlack);
    e.r1 = cells_.Cell(hi.z + kObstacleReachSlack);
    // Columns 0 to 31 are still filed, 0 to 32 are not: the difference reaches 32 and the slot
    // goes to the anywhere list.
    if (e.c1 - e.c0 >= kMaxSpan || e.r1 - e.r0 >= kMaxSpan) {
      e.reach = kReachAnywhere;
      e.c0 = e.r0 = 0;
      e.c1 = e.r1 = -1;
    }
  }
  if (e.reach == kReachAnywhere) {
    anywhere_.push_back(slot);
    return;
  }
  if (e.reach != kReachBox) return;
  cells_.File(slot, e.c0, e.r0, e.c1, e.r1);
}

void C_obstacle_index::Build(C_mission& mission) {
  entries_.clear();
  slot_of_.clear();
  cells_.Empty();
  anywhere_.clear();
  uint32_t order = 0;
  auto add = [&](C_actor* actor) {
    // An actor found in both lists keeps its first, earlier place in the order.
    if (!actor || slot_of_.count(actor)) return;
    const auto slot = static_cast<uint32_t>(entries_.size());
    S_entry e;
    e.actor = actor;
    e.order = order++;
    entries_.push_back(e);
    slot_of_.emplace(actor, slot);
    File(slot);
  };
  const std::vector<C_actor*>& active = mission.active_actors;
  for (size_t i = active.size(); i-- > 0;) add(active[i]);
  const std::vector<C_actor*>& idle = mission.idle_actors;
  for (size_t i = idle.size(); i-- > 0;)
    if (idle[i] && idle[i]->type == kActorCar) add(idle[i]);
  built_ = true;
  mission_ = &mission;
  time_ = mission.GetTime();
  active_.Take(active);
  idle_.Take(idle);
}

const std::vector<C_actor*>& C_obstacle_index::Candidates(C_mission& mission, C_actor* mover,
                                                          const S_vector& s, const S_vector& m,
                                                          float r) {
  const std::vector<C_actor*>& active = mission.active_actors;
  const std::vector<C_actor*>& idle = mission.idle_actors;
  if (!built_ || mission_ != &mission || time_ != mission.GetTime() || !active_.Same(active) ||
      !idle_.Same(idle))
    Build(mission);
  found_.clear();
  // The stamp marks slots already taken in this sweep without resetting the entries each time.
  // When the counter wraps to 0, old stamps are wiped so that none matches by chance, and counting
  // resumes at 1 because 0 is the mark of a new entry.
  if (++stamp_ == 0) {
    for (S_entry& e : entries_) e.stamp = 0;
    stamp_ = 1;
  }
  const S_vector e = s + m;
  // A negative or non-finite radius counts as 0 here; a radius of 1 grows the box by 1.05.
  const float grow = (std::isfinite(r) ? std::max(r, 0.0f) : 0.0f) + kObstacleReachSlack;
  const int32_t c0 = cells_.Cell(std::min(s.x, e.x) - grow),
                c1 = cells_.Cell(std::max(s.x, e.x) + grow);
  const int32_t r0 = cells_.Cell(std::min(s.z, e.z) - grow),
                r1 = cells_.Cell(std::max(s.z, e.z) + grow);
  const bool finite = std::isfinite(s.x) && std::isfinite(s.z) && std::isfinite(e.x) &&
                      std::isfinite(e.z) && std::isfinite(r);
  // Non-finite input has no usable cell range, so it also takes this branch. Slots and order
  // numbers were given out together, so walking the slots upward needs no sort.
  if (!finite || C_ground_cells::TooMany(c0, r0, c1, r1)) {
    // A sweep across the town: every actor filed.
    for (uint32_t slot = 0; slot < entries_.size(); ++slot)
      if (entries_[slot].reach != kReachNone) found_.push_back(slot);
  } else {
    cells_.ForEachIn(c0, r0, c1, r1, [this](uint32_t slot) {
      // An actor whose box covers several cells turns up once for each; only the first is kept.
      if (entries_[slot].stamp == stamp_) return;
      entries_[slot].stamp = stamp_;
      found_.push_back(slot);
    });
    // Anywhere slots are in no cell, so they cannot repeat one found above. The sort then restores
    // the walk order, which neither source keeps.
    found_.insert(found_.end(), anywhere_.begin(), anywhere_.end());
    std::sort(found_.begin(), found_.end(),
              [this](uint32_t a, uint32_t b) { return entries_[a].order < entries_[b].order; });
  }
  out_.clear();
  for (uint32_t slot : found_)
    if (entries_[slot].actor != mover) out_.push_back(entries_[slot].actor);
  return out_;
}

void C_obstacle_index::ActorMoved(C_actor* actor) {
  // With the clock moved on, the next Candidates call rebuilds everything, so filing one actor
  // would be wasted.
  if (!built_ || !mission_ || time_ != mission_->GetTime()) return;
  auto it = slot_of_.find(actor);
  if (it == slot_of_.end()) return;
  Unfile(it->second);
  File(it->second);
}

// Uses the pointer only as a key. The entry stays with a null actor so that other slot numbers
// hold, and clearing built_ makes Candidates rebuild before reading it. That rebuild takes the
// mission's lists, so the actor must have left them by then.
void C_obstacle_index::Forget(C_actor* actor) {
  auto it = slot_of_.find(actor);
  if (it == slot_of_.end()) return;
  Unfile(it->second);
  entries_[it->second].actor = nullptr;
  slot_of_.erase(it);
  built_ = false;  // made again at the next sweep
}
