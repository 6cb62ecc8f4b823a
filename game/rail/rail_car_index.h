// The cars a train's look ahead may meet (C_railway::ObstacleAhead), filed in
// a grid over the ground by the points that look tests: the two reference
// points of the cars of the mission's ticked list and of the city traffic,
// the position of the idle cars. The running mission holds it
// (C_mission::rail_cars). It is made from those lists at the first look of a
// frame, and again when a list changes; a car that moves by its own tick later
// in the frame is filed anew. A train so asks the cars near its front, not
// every car of the scene.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/world/ground_cells.h"
#include "game/world/tick_list_mark.h"
#include "platform/math3d.h"

class C_actor;
class C_car;
class C_mission;
struct S_traffic_slot;

// One car as the look tests it: a traffic car only while its slot is on the
// road with it; an idle car on its position, the others on their reference
// points.
struct S_rail_car {
  C_car* car = nullptr;
  const S_traffic_slot* slot = nullptr;
  uint8_t idle = 0;
};

class C_rail_car_index {
public:
  // The grid's cell side (m).
  static constexpr float kCell = 16.0f;

  // The cars whose tested point may lie within r of p in the ground plane,
  // in the order of the walk over the lists (ticked, traffic, idle). Valid
  // until the next call.
  const std::vector<S_rail_car>& Near(C_mission& mission, const S_vector& p, float r);
  // Every car of the lists, in that order: what the look tests without the
  // index (the traffic's alone without a mission).
  static void All(const C_mission* mission, std::vector<S_rail_car>& out);
  // An actor ticked: a filed car is filed where it is now (only while the
  // index is the current frame's).
  void CarMoved(const C_actor* actor);
  // An actor goes away.
  void Forget(const C_actor* actor);
  void Clear();

private:
  struct S_entry {
    S_rail_car car;
    int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;  // the cells filed in
    uint32_t stamp = 0;
  };
  void Build(C_mission& mission);
  bool Stale(const C_mission& mission) const;
  void File(uint32_t slot);
  void Unfile(uint32_t slot);

  bool built_ = false;
  const C_mission* mission_ = nullptr;
  uint32_t time_ = 0;
  // The lists (ticked, traffic, idle) as the index was made from them.
  S_tick_list_mark active_, traffic_, idle_;
  std::vector<S_entry> entries_;
  std::unordered_map<const C_actor*, std::vector<uint32_t>> slots_of_;
  C_ground_cells cells_{kCell};
  uint32_t stamp_ = 0;
  std::vector<uint32_t> found_;
  std::vector<S_rail_car> out_;
};
