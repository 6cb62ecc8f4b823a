// The index the enemies' sight asks: the player and every enemy (dead ones
// too, for the body search) filed by x/z cell of 32 m. The running mission
// holds it (C_mission::sight_grid); it is rebuilt at most once per mission
// time from the actor lists, so one enemy's scan costs what lies near it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/math3d.h"

class C_actor;

class C_ai_sight_grid {
public:
  static constexpr float kCellSize = 32.0f;

  // Files the player and the enemies of both lists (the game's scene actors
  // and the mission's registered ones; each actor once) again unless it was
  // already done at this time.
  void Refresh(uint32_t time, const std::vector<C_actor*>& scene_actors,
               const std::vector<C_actor*>& mission_actors, C_actor* player);
  // The filed actors whose cells meet the square of the range around the
  // point, in a fixed order (rows, then columns, then filing order).
  void Near(const S_vector& at, float range, std::vector<C_actor*>& out) const;
  void Clear();
  // Lets go of the actor until the next rebuild.
  void ForgetActor(const C_actor* actor);
  size_t Size() const { return count_; }

private:
  static int64_t Key(int32_t column, int32_t row) {
    return (static_cast<int64_t>(column) << 32) ^ static_cast<uint32_t>(row);
  }
  static int32_t Cell(float v);
  void File(C_actor* actor);

  std::unordered_map<int64_t, std::vector<C_actor*>> cells_;
  std::unordered_set<const C_actor*> filed_;
  uint32_t built_time_ = 0;
  bool built_ = false;
  size_t count_ = 0;
};
