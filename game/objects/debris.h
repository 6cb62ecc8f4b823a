// Debris bursts of shards; embedded in the mission runtime.
#pragma once

#include <cstdint>

class C_debris {
public:
  void Done();
  // Fall acceleration (0, -g, 0); lists emptied.
  void Init(float g);
  void Tick(int32_t dt_ms);

  float gravity = 0.0f;
};
