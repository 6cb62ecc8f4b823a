// The actors a look-ahead sweep may meet, filed in a grid over the ground by
// where their obstacle test can reach (C_actor::ObstacleReach), so a sweep
// asks the actors near it and not the whole mission. It is made from the
// mission's tick lists at the first sweep of a frame (and again when the
// lists change); an actor that moves by its own tick later in the
// frame is filed anew. The actors come out in the order of the walk over the
// lists (ticked actors last to first, then idle cars last to first), so of
// two equal hits the same one wins as in that walk.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/world/ground_cells.h"
#include "game/world/tick_list_mark.h"
#include "platform/math3d.h"

class C_actor;
class C_mission;

class C_obstacle_index {
public:
  // The grid's cell side (m) and the most cells an actor's box is filed in
  // (a longer reach is asked by every sweep).
  static constexpr float kCell = 16.0f;
  static constexpr int32_t kMaxSpan = 32;

  // The actors that a sweep from s along m with radius r may meet, in walk
  // order; the mover itself is not among them. Valid until the next call.
  const std::vector<C_actor*>& Candidates(C_mission& mission, C_actor* mover, const S_vector& s,
                                          const S_vector& m, float r);
  // An actor ticked: filed where it reaches now (only while the index is
  // the current frame's).
  void ActorMoved(C_actor* actor);
  // An actor goes away.
  void Forget(C_actor* actor);
  void Clear();

private:
  struct S_entry {
    C_actor* actor = nullptr;
    uint32_t order = 0;                        // in the walk over the lists
    uint8_t reach = 0;                         // kReachNone, kReachBox, kReachAnywhere
    int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;  // the cells filed in
    uint32_t stamp = 0;
  };
  void Build(C_mission& mission);
  void File(uint32_t slot);
  void Unfile(uint32_t slot);

  bool built_ = false;
  const C_mission* mission_ = nullptr;
  uint32_t time_ = 0;
  // The lists as the index was made from them.
  S_tick_list_mark active_, idle_;
  std::vector<S_entry> entries_;
  std::unordered_map<const C_actor*, uint32_t> slot_of_;
  C_ground_cells cells_{kCell};
  std::vector<uint32_t> anywhere_;  // slots asked by every sweep
  uint32_t stamp_ = 0;
  std::vector<uint32_t> found_;
  std::vector<C_actor*> out_;
};
