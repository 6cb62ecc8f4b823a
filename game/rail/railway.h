// C_railway: a train of a locomotive and wagons on the rail nodes of the walk
// graph (actor type 8, "Railway").
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"

class C_program;

class C_railway : public C_actor {
public:
  C_railway();
  ~C_railway() override;

  // Id of the last walk-graph node of its route, 0 when empty.
  int32_t GetLastNode() const;
  // The frame of wagon n (0 the locomotive); none past the wagons.
  Y3D_frame* GetWagonFrame(int32_t n) const;
  // The train sends the event to the program.
  void SetWagonEvent(C_program* program, int32_t event);

  std::vector<int32_t> route;
  C_program* wagon_event_program = nullptr;
  int32_t wagon_event = 0;
};
