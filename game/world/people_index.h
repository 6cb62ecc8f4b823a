// The players and enemies of the mission's per-frame tick list, filed in a
// grid over the ground by where their frames stand, so that a question about
// the people within a radius of a point (a detector's DETECTOR_INRANGE) reads
// the cells near the point and not the whole tick list. Each person is filed
// anew at its own tick; the index is made again when the tick list changed,
// an actor went away or the mission's clock jumped (a loaded game, another
// mission). Near answers a superset: every person that stood within the
// radius plus one cell where it was last filed; the caller measures.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/world/ground_cells.h"
#include "game/world/tick_list_mark.h"
#include "platform/math3d.h"

class C_actor;
class C_mission;

class C_people_index {
public:
  // The cell side (m): a person is found while it stands less than this far
  // from where it was last filed.
  static constexpr float kCell = 16.0f;
  // The longest frame (ms) after which the filing still holds; a longer step
  // of the clock, or one back, makes the index again.
  static constexpr uint32_t kMaxFrameMs = 250;

  // The players and enemies of the tick list that may stand within radius of
  // the point, each once, in no particular order. Valid until the next call.
  const std::vector<C_actor*>& Near(C_mission& mission, const S_vector& at, float radius);
  // An actor ticked: a person is filed where its frame stands now.
  void ActorMoved(C_actor* actor);
  // An actor goes away.
  void Forget(C_actor* actor);
  void Clear();

private:
  struct S_entry {
    C_actor* actor = nullptr;
    int32_t column = 0, row = 0;
    uint8_t filed = 0;  // in a cell (an actor without a frame is in none)
  };
  bool Stale(const C_mission& mission) const;
  void Build(C_mission& mission);
  void File(uint32_t slot);
  void Unfile(uint32_t slot);

  bool built_ = false;
  const C_mission* mission_ = nullptr;
  uint32_t time_ = 0;
  // The tick list as the index was made from it.
  S_tick_list_mark active_;
  std::vector<S_entry> entries_;
  std::unordered_map<const C_actor*, uint32_t> slot_of_;
  C_ground_cells cells_{kCell};
  std::vector<C_actor*> out_;
};
