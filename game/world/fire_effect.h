// A burning spot: a fire at a point or on a frame that shows its effect,
// plays its sound (fires of 2000 ms or more, fading over their last 2000 ms)
// and every 450 to 549 ms hurts the actors of the mission's tick lists within
// its radius, less as it dies down. The mission owns its spots (C_mission::fires).
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class Y3D_frame;
class Y3D_sound;

class C_fire_effect {
public:
  C_fire_effect();
  // Stops the sound when the owner did not.
  ~C_fire_effect();
  C_fire_effect(const C_fire_effect&) = delete;
  C_fire_effect& operator=(const C_fire_effect&) = delete;

  // The position is in the frame's space, or in world space without a frame.
  void Start(const S_vector& position, Y3D_frame* frame, int32_t duration_ms, float radius,
             float strength, bool damages);
  // False once the spot has burnt out; its owner then removes it.
  bool Tick(int32_t dt_ms);
  // Stops and releases the sound (mission end, the burning actor forgotten).
  void Stop();
  S_vector WorldPosition() const;

  S_vector position{0.0f, 0.0f, 0.0f};
  Y3D_frame* frame = nullptr;  // borrowed
  int32_t remaining_ms = 0;
  float squared_radius = 0.0f;
  float strength = 0.0f;
  int32_t damage_timer = 0;
  int32_t damage_interval = 200;
  Y3D_sound* sound = nullptr;  // one engine reference, or none
  uint8_t damages = 0;
  int32_t effect_id = -1;
};
