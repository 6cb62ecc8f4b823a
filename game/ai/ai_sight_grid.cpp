// The sight index of the mission's players and enemies.
#include "game/ai/ai_sight_grid.h"

#include <algorithm>
#include <cmath>

#include "game/framework/actor.h"
#include "platform/y3d_frame.h"

namespace {

// Ranges beyond this are treated as this (a scan never covers more cells).
constexpr float kMaxRange = 4096.0f;

}  // namespace

int32_t C_ai_sight_grid::Cell(float v) {
  // A NaN coordinate goes to cell 0, because casting NaN to an integer is undefined.
  if (!(v == v)) return 0;
  // Floor, not truncation: with 32 m cells -1 m lies in cell -1 and 1 m in cell 0, where
  // truncating would put both in cell 0.
  const float c = std::floor(v / kCellSize);
  return static_cast<int32_t>(std::clamp(c, -1.0e6f, 1.0e6f));
}

void C_ai_sight_grid::File(C_actor* actor) {
  if (!actor || (actor->type != kActorPlayer && actor->type != kActorEnemy)) return;
  Y3D_frame* f = actor->GetFrame();
  // The set makes each actor count once even when both lists and the player argument name it. An
  // actor without a frame has no position and stays out until a rebuild finds one.
  if (!f || !filed_.insert(actor).second) return;
  const S_vector p = f->GetWorldPos();
  cells_[Key(Cell(p.x), Cell(p.z))].push_back(actor);
  ++count_;
}

void C_ai_sight_grid::Refresh(uint32_t time, const std::vector<C_actor*>& scene_actors,
                              const std::vector<C_actor*>& mission_actors, C_actor* player) {
  // Clear drops built_, so a Refresh after it rebuilds even at the same time.
  if (built_ && built_time_ == time) return;
  Clear();
  built_ = true;
  built_time_ = time;
  for (C_actor* a : scene_actors) File(a);
  for (C_actor* a : mission_actors) File(a);
  File(player);
}

void C_ai_sight_grid::Near(const S_vector& at, float range, std::vector<C_actor*>& out) const {
  out.clear();
  if (cells_.empty()) return;
  const float r = std::min(std::fabs(range), kMaxRange);
  const int32_t x0 = Cell(at.x - r), x1 = Cell(at.x + r);
  const int32_t z0 = Cell(at.z - r), z1 = Cell(at.z + r);
  // Example: x 10 with range 40 spans -30 to 50, cells -1 to 1; with the same in z the box has 9
  // cells. With 9 or more filed cells the box is probed, otherwise the map is walked.
  const int64_t box_cells =
      (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1);
  if (box_cells <= static_cast<int64_t>(cells_.size())) {
    for (int32_t z = z0; z <= z1; ++z) {
      for (int32_t x = x0; x <= x1; ++x) {
        auto it = cells_.find(Key(x, z));
        if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
    }
    return;
  }
  // A range wider than the filed cells: the filed cells themselves, in the same order.
  std::vector<std::pair<std::pair<int32_t, int32_t>, const std::vector<C_actor*>*>> hits;
  for (const auto& [key, list] : cells_) {
    // Undoes Key: the column is the high half, the row the low half, and the cast through uint32_t
    // brings back a negative row.
    const int32_t x = static_cast<int32_t>(key >> 32);
    const int32_t z = static_cast<int32_t>(static_cast<uint32_t>(key));
    if (list.empty() || x < x0 || x > x1 || z < z0 || z > z1) continue;
    // The map's own order is unspecified, so the row goes first in the sort key to match the order
    // of the box loop above.
    hits.push_back({{z, x}, &list});
  }
  std::sort(hits.begin(), hits.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& h : hits) out.insert(out.end(), h.second->begin(), h.second->end());
}

void C_ai_sight_grid::Clear() {
  cells_.clear();
  filed_.clear();
  count_ = 0;
  built_ = false;
}

// Searches every cell, because the actor may have moved since it was filed. The pointer is only
// compared, never followed. Emptied lists stay in the map, and built_ stays set, so a Refresh at
// the same time does not file the actor again.
void C_ai_sight_grid::ForgetActor(const C_actor* actor) {
  filed_.erase(actor);
  for (auto& [key, list] : cells_) {
    const auto it = std::remove(list.begin(), list.end(), actor);
    count_ -= static_cast<size_t>(list.end() - it);
    list.erase(it, list.end());
  }
}
