/*
 * Steps one generator over two independent file-level seeds, or over a seed the caller holds.
 */
#include "platform/random.h"

namespace {
uint32_t g_seed = 1;
uint32_t g_effect_seed = 1;
}

int RandFrom(uint32_t& seed) {
  seed = seed * 214013u + 2531011u;  // wraps modulo 2^32
  // From seed 1 the state becomes 2745024, and its upper bits give 41.
  return static_cast<int>((seed >> 16) & 0x7fffu);
}

int GameRand() { return RandFrom(g_seed); }

void GameSrand(unsigned seed) { g_seed = seed; }

int EffectRand() { return RandFrom(g_effect_seed); }

void EffectSrand(unsigned seed) { g_effect_seed = seed; }
