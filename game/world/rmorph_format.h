// The morph-group file "missions\<name>\rmorf.bin" (docs/rmorf-format.md):
// groups of morph visuals of the scene, named, with how their weights wander.
// ParseRmorphFile reads it (C_rmorph::Load binds the names to the scene);
// WriteRmorphFile makes one for tools and tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint32_t kRmorphHeaderSize = 12;
// The version field must hold exactly this float.
inline constexpr float kRmorphVersion = 0.1f;

struct S_rmorph_file_group {
  int32_t mode = 0;  // 1 eased random blend; low byte 0x80..0xFF rotation; else linear blend
  uint32_t base_period = 1000;  // ms
  uint32_t period_range = 1;    // a random 0..range-1 ms is added when above 1
  uint32_t active_count = 1;    // targets blended in per period
  uint32_t active_range = 1;    // a random 0..range-1 more when above 1
  std::vector<std::string> frames;
};

// The groups of a whole file's bytes, in file order. A short or oversized
// header, a wrong version, a size field the bytes do not reach or nothing
// after the header gives no group. Reading stops at the end of the data: a
// group whose fields or names run past it is dropped with those after it.
std::vector<S_rmorph_file_group> ParseRmorphFile(std::span<const uint8_t> bytes);

std::vector<uint8_t> WriteRmorphFile(const std::vector<S_rmorph_file_group>& groups);
