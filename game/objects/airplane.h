// C_airplane: a propeller airplane moved by script along the walk graph
// (actor type 22, "Airplane").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_airplane : public C_actor {
public:
  C_airplane();
  ~C_airplane() override;

  void Start(int32_t node_id, float speed);
  // Flight state 2: take off.
  void Start2();
  bool IsDestroyed() const { return destroyed != 0; }
  void ShowDamage(bool show) { damage_shown = show ? 1 : 0; }

  int32_t flight_state = 0;
  int32_t target_node = 0;  // walk-graph node id of the flight
  float speed = 0.0f;       // m/s
  uint8_t destroyed = 0;
  uint8_t damage_shown = 0;
};
