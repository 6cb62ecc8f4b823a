#include "platform/random.h"

namespace {
uint32_t g_seed = 1;
uint32_t g_effect_seed = 1;
}

int GameRand() {
  g_seed = g_seed * 214013u + 2531011u;  // wraps modulo 2^32
  return static_cast<int>((g_seed >> 16) & 0x7fffu);
}

void GameSrand(unsigned seed) { g_seed = seed; }

int EffectRand() {
  g_effect_seed = g_effect_seed * 214013u + 2531011u;
  return static_cast<int>((g_effect_seed >> 16) & 0x7fffu);
}

void EffectSrand(unsigned seed) { g_effect_seed = seed; }
