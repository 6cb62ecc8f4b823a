// The nearest walk-graph node and AI cluster membership of a person.
#pragma once

#include <cstdint>

class C_human;

struct S_waypoint_tracker {
  // Binds the tracker to the human and takes its position.
  void Bind(C_human* human);
  C_human* owner = nullptr;
  uint32_t flags = 0;
};
