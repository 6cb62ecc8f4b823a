// Helpers for tests that build data files: raw COMP blocks, silent sounds
// and seeded mutations of a valid file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fixtures {

// A text's bytes, as a file holding it.
inline std::vector<uint8_t> TextBytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A COMP block with the given header fields and codes as they are; a block
// size of 0 means the real one.
std::vector<uint8_t> RawCompBlock(uint32_t unpacked_size, uint8_t marker,
                                  const std::vector<uint8_t>& codes, uint32_t block_size = 0);

// A RIFF WAVE file of data_bytes of 8-bit mono silence at 8000 Hz.
std::vector<uint8_t> SilentWave(uint32_t data_bytes);

// Deterministic generator for fuzz-style tests (fixed seed, no global state).
class Lcg {
public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
  uint32_t state_;
};

// A random damage of a valid file: flipped bytes, a field set to a large or
// small 32-bit value, a cut or extra bytes.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& valid, Lcg& rng);

}  // namespace fixtures
