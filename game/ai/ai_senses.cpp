// Least form until the senses are built: the noise entries are kept by source
// and kind, without alerting anyone.
#include "game/ai/ai_senses.h"

int32_t C_ai_senses::MissNoise(const C_actor* source, int32_t kind) {
  for (int32_t i = 0; i < 8; ++i) {
    if (noises[i].source == source && noises[i].kind == kind) {
      noises[i].level = 0.0f;
      return i;
    }
  }
  return -1;
}

void C_ai_senses::NoteNoise(const S_noise_record& noise) {
  int32_t weakest = 0;
  for (int32_t i = 0; i < 8; ++i) {
    if (noises[i].source == noise.source && noises[i].kind == noise.kind) {
      noises[i] = noise;
      return;
    }
    if (noises[i].level < noises[weakest].level) weakest = i;
  }
  if (noise.level > noises[weakest].level) noises[weakest] = noise;
}
