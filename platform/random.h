// The game's random generator: the classic 15-bit linear congruential one
// (seed = seed * 214013 + 2531011, result (seed >> 16) & 0x7fff), so every
// "rand()" of the game draws the same numbers in the same order on every host.
// Game code never calls std::rand: the host's range is far larger than 32767.
#pragma once

#include <cstdint>

inline constexpr int kGameRandMax = 32767;

// Next value, 0..kGameRandMax.
int GameRand();
// Restarts the sequence; the initial seed is 1, as in the C library.
void GameSrand(unsigned seed);

// A second sequence of the same generator for what is only seen (shards,
// debris, sparks, a thrown object's tumbling): how much of it a detail
// setting or a broken pane makes never moves the game's own sequence.
int EffectRand();
void EffectSrand(unsigned seed);

// The same generator on a seed its caller keeps: an actor with a sequence of
// its own moves nobody else's draws.
int RandFrom(uint32_t& seed);
