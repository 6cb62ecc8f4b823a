// Force-feedback effects: the game holds one (C_game::force_feedback) for the
// program's life; the mission starts, ticks and ends its effects.
#pragma once

#include <cstdint>

class C_force_feedback {
public:
  void GameInit();
  void GameDone();
  // The next effect id becomes 0.
  void ResetIds();
  // Each call adds 1000 to the accumulator; past the period the effects update.
  void Tick(int32_t dt_ms);

  int32_t next_id = 0;
  uint32_t accumulator = 0;
  uint32_t period = 0;
  // Binding flags read by GameInit: whether the on-foot and the driving
  // effects are bound to a device for this mission.
  uint8_t human_effects_bound = 0;
  uint8_t car_effects_bound = 0;
};
