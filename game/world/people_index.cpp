/*
 * Files people by slot, their index in entries_, in a grid of ground cells, and answers radius
 * questions from the cells around a point. Near first lets Stale decide whether Build must start
 * over from the mission's tick list, then collects the actors of the cells in reach into out_.
 * Between questions ActorMoved refiles single people through File. Forget and a clock jump just
 * drop built_, which leaves the rebuild to the next Near.
 */
#include "game/world/people_index.h"

#include <cmath>

#include "game/framework/actor.h"
#include "game/world/ground_cells.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

bool IsPerson(const C_actor* actor) {
  return actor && (actor->type == kActorPlayer || actor->type == kActorEnemy);
}

}  // namespace

void C_people_index::Clear() {
  built_ = false;
  mission_ = nullptr;
  entries_.clear();
  slot_of_.clear();
  cells_.Clear();
  out_.clear();
}

bool C_people_index::Stale(const C_mission& mission) const {
  // The test for a clock that ran back comes before the subtraction, which is unsigned and would
  // wrap to a huge step.
  const uint32_t now = mission.GetTime();
  return !built_ || mission_ != &mission || now < time_ || now - time_ > kMaxFrameMs ||
         !active_.Same(mission.active_actors);
}

void C_people_index::Unfile(uint32_t slot) {
  S_entry& e = entries_[slot];
  if (!e.filed) return;
  // The cell is taken from the entry, so File must call this before it overwrites column and row.
  e.filed = 0;
  cells_.Unfile(slot, e.column, e.row, e.column, e.row);
}

void C_people_index::File(uint32_t slot) {
  S_entry& e = entries_[slot];
  Y3D_frame* frame = e.actor->GetFrame();
  if (!frame) {
    Unfile(slot);
    return;
  }
  const S_vector at = frame->GetWorldPos();
  const int32_t column = cells_.Cell(at.x), row = cells_.Cell(at.z);
  if (e.filed && e.column == column && e.row == row) return;
  Unfile(slot);
  e.column = column;
  e.row = row;
  e.filed = 1;
  cells_.File(slot, column, row, column, row);
}

void C_people_index::Build(C_mission& mission) {
  entries_.clear();
  slot_of_.clear();
  cells_.Empty();
  const std::vector<C_actor*>& active = mission.active_actors;
  for (C_actor* actor : active) {
    if (!IsPerson(actor) || slot_of_.count(actor)) continue;
    const auto slot = static_cast<uint32_t>(entries_.size());
    entries_.push_back(S_entry{actor, 0, 0, 0});
    slot_of_.emplace(actor, slot);
    File(slot);
  }
  built_ = true;
  mission_ = &mission;
  time_ = mission.GetTime();
  active_.Take(active);
}

const std::vector<C_actor*>& C_people_index::Near(C_mission& mission, const S_vector& at,
                                                  float radius) {
  if (Stale(mission)) Build(mission);
  time_ = mission.GetTime();
  out_.clear();
  // A radius of 10 searches 26 to each side, which covers a person who has walked up to one cell
  // since the last filing.
  const float reach = std::fabs(radius) + kCell;
  const float x0 = at.x - reach, x1 = at.x + reach, z0 = at.z - reach, z1 = at.z + reach;
  const bool finite =
      std::isfinite(x0) && std::isfinite(x1) && std::isfinite(z0) && std::isfinite(z1);
  const int32_t c0 = cells_.Cell(x0), c1 = cells_.Cell(x1);
  const int32_t r0 = cells_.Cell(z0), r1 = cells_.Cell(z1);
  if (!finite || C_ground_cells::TooMany(c0, r0, c1, r1)) {
    // A question across the town: every person.
    for (const S_entry& e : entries_) out_.push_back(e.actor);
    return out_;
  }
  cells_.ForEachIn(c0, r0, c1, r1, [this](uint32_t slot) { out_.push_back(entries_[slot].actor); });
  return out_;
}

void C_people_index::ActorMoved(C_actor* actor) {
  if (!built_ || !mission_ || !IsPerson(actor)) return;
  const uint32_t now = mission_->GetTime();
  if (now < time_ || now - time_ > kMaxFrameMs) {
    // The clock jumped: the others stand where it left them too.
    built_ = false;
    return;
  }
  time_ = now;
  auto it = slot_of_.find(actor);
  if (it != slot_of_.end()) File(it->second);
}

void C_people_index::Forget(C_actor* actor) {
  if (!slot_of_.count(actor)) return;
  // The entry keeps its pointer until Build clears it; ActorMoved returns early meanwhile, so the
  // pointer is not used.
  built_ = false;  // made again at the next question
}
