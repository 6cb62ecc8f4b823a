#include "platform/random.h"

namespace {
uint32_t g_seed = 1;
}

int GameRand() {
  g_seed = g_seed * 214013u + 2531011u;  // wraps modulo 2^32
  return static_cast<int>((g_seed >> 16) & 0x7fffu);
}

void GameSrand(unsigned seed) { g_seed = seed; }
