// The noises that enemies can hear: footsteps and shots of the mission, in a
// fixed ring of 16 slots. A noise is forgotten 2000 ms after it was last
// reported; the sweep that frees old slots runs only when a noise is added.
// The list reads the mission clock through `clock` (none reads as 0).
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;
class C_enemy;

// Kinds of noise; 0 marks a free slot.
enum : int32_t {
  kNoiseFree = 0,
  kNoiseFootstep = 1,
  kNoiseShot = 2,
};

inline constexpr int32_t kNoiseSlotCount = 16;
inline constexpr uint32_t kNoiseLifeMs = 2000;

// One noise (32 bytes in the original layout).
struct S_noise_slot {
  S_vector position{0.0f, 0.0f, 0.0f};  // world
  int32_t kind = kNoiseFree;
  uint32_t time = 0;      // mission clock when last reported
  float loudness = 0.0f;  // at the source
  float range = 0.0f;     // where the loudness has fallen to 0
  C_actor* source = nullptr;
};

class C_noise_list {
public:
  // Reports a noise: the same source and kind refresh their slot; anything
  // else overwrites the slot after the one written last, free or not.
  void Add(const S_vector& position, float range, float loudness, int32_t kind, C_actor* source);
  // The enemy hears every noise loud enough for its hearing at its place,
  // and misses the others.
  void Hear(C_enemy* enemy) const;
  // All slots free, written index 0, sweep time 0.
  void Clear();
  // Frees every slot whose source is the actor.
  void ForgetActor(C_actor* actor);

  S_noise_slot slots[kNoiseSlotCount];
  int32_t written = 0;      // the slot written last
  uint32_t sweep_time = 0;  // mission clock of the next expiry sweep
  const uint32_t* clock = nullptr;
};
