// A burning spot: a fire at a point or on a frame that shows its effect,
// plays its sound and hurts the actors near it until it burns out.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class Y3D_frame;

class C_fire_effect {
public:
  C_fire_effect();
  ~C_fire_effect();
  C_fire_effect(const C_fire_effect&) = delete;
  C_fire_effect& operator=(const C_fire_effect&) = delete;

  void Start(const S_vector& position, Y3D_frame* frame, int32_t duration_ms, float radius,
             float strength, bool damages);
  // False once the spot has burnt out; its owner then removes it.
  bool Tick(int32_t dt_ms);
  // Stops and releases the sound (mission end, the burning actor forgotten).
  void Stop();

  S_vector position{0.0f, 0.0f, 0.0f};
  Y3D_frame* frame = nullptr;
  int32_t remaining_ms = 0;
  float squared_radius = 0.0f;
  float strength = 0.0f;
  int32_t damage_timer = 0;
  int32_t damage_interval = 200;
  Y3D_frame* sound = nullptr;
  uint8_t damages = 0;
  int32_t effect_id = -1;
};
