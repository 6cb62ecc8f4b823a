// Debris bursts of shards; embedded in the mission runtime.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_debris {
public:
  void Done();
  // Fall acceleration (0, -g, 0); lists emptied.
  void Init(float g);
  void Tick(int32_t dt_ms);
  // A burst of count shards at the point (size, spread, speed; colour or
  // null for the default); counted until the shards are built.
  void Spawn(const S_vector* position, int32_t count, float size, float spread, float speed,
             const S_vector* colour);

  float gravity = 0.0f;
  int32_t shards_asked = 0;
};
