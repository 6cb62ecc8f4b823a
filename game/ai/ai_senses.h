// An enemy's senses and perception memory of heard noises.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;

// A heard noise: kind 1 footstep, 2 shot.
struct S_noise_record {
  S_vector position{0.0f, 0.0f, 0.0f};
  uint32_t time_ms = 0;
  int32_t kind = 0;
  C_actor* source = nullptr;
  float level = 0.0f;
};

class C_ai_senses {
public:
  // The entry of that source and kind drops to level 0; its index or -1.
  int32_t MissNoise(const C_actor* source, int32_t kind);
  void NoteNoise(const S_noise_record& noise);

  S_noise_record noises[8];
};
