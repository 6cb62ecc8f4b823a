// Debris bursts of shards; embedded in the mission runtime.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

// A burst of sparks: count pieces from the origin (spread within
// origin_spread) along the direction (spread within direction_spread) at a
// speed and size between the two values, on top of the base velocity.
struct S_debris_sparks {
  int32_t count = 0;
  S_vector origin{0.0f, 0.0f, 0.0f};
  const S_vector* base_velocity = nullptr;
  S_vector direction{0.0f, 1.0f, 0.0f};
  float direction_spread = 0.0f;
  float origin_spread = 0.0f;
  float speed[2] = {};
  float size[2] = {};
};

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
  void SpawnSparks(const S_debris_sparks& sparks);

  float gravity = 0.0f;
  int32_t shards_asked = 0;
  int32_t sparks_asked = 0;
};
