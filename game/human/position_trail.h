// The 16 recent positions of a person, at least 500 ms of mission time
// apart; the AI follows people along them. newest counts up from -1 (empty);
// the ring slot of a sample is its count modulo 16.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math3d.h"

class C_human;

inline constexpr int32_t kTrailSamples = 16;
inline constexpr uint32_t kTrailSpacingMs = 500;

// Sample flags.
enum : uint32_t {
  kTrailRunning = 0x1,
  kTrailCrouched = 0x2,
  kTrailFiring = 0x4,
  kTrailJumping = 0x8,
};

struct S_trail_sample {
  S_vector pos{0.0f, 0.0f, 0.0f};  // 1 m above the feet
  S_vector dir{0.0f, 0.0f, 0.0f};  // from the previous sample, normalised
  uint32_t time_ms = 0;
  uint32_t flags = 0;
  C_human* human = nullptr;
};

struct S_position_trail {
  // Zeroes the samples; empty.
  void Clear();
  // Takes the person's sample unless the newest is younger than 500 ms.
  void Add(C_human* human);
  // A copy of the sample n steps back from the newest; none when fewer than
  // n + 1 samples exist.
  std::unique_ptr<S_trail_sample> GetRecent(int32_t n) const;

  S_trail_sample samples[kTrailSamples];
  int32_t newest = -1;
};
