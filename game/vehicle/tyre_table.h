// The tyre table g_tyre_table: tyre types by key, each with a grip curve per
// ground material, read from "tables\tyres.bin" (docs/tyre-table-format.md)
// at start-up and whenever a mission is prepared. Entry 0 is always the
// built-in type "user" (key 0, no curves): a wheel on it uses its axle's own
// grip sets from the set-up. Wheels keep indices, never pointers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr char kTyreTableFile[] = "tables\\tyres.bin";
inline constexpr uint32_t kTyreTableVersion = 1;
inline constexpr uint32_t kTyreNameSize = 32;
inline constexpr uint32_t kTyreCurveBlockFloats = 18;  // two groups of nine
inline constexpr uint32_t kTyreCurveBlockSize = 72;
// Degrees to radians as the table has always converted them (not pi / 180).
inline constexpr float kTyreDegrees = 0.01745328f;

// One of the two grip sets of a curve, in simulation units.
struct S_tyre_grip {
  float peak_force = 0.0f;  // the file's thousandths x 1000
  float peak_angle = 0.0f;  // radians
  float scale = 0.0f;
  float spin_span = 0.0f;  // as in the file
  float grip1_low = 0.0f;
  float grip1_high = 0.0f;
  float grip1_span = 0.0f;  // high - low
  float grip2_low = 0.0f;
  float grip2_high = 0.0f;
  float grip2_span = 0.0f;
  float roll_coefficient = 0.0f;

  // A pair's grip at blend s (0..1): the high value at 0, the low one at 1.
  float Grip1(float s) const { return grip1_high - grip1_span * s; }
  float Grip2(float s) const { return grip2_high - grip2_span * s; }
  bool operator==(const S_tyre_grip&) const = default;
};

// The grip of one tyre type on one ground material.
struct S_tyre_curve {
  uint32_t material = 0;  // row of the materials table
  S_tyre_grip set[2];     // sound tyre, punctured tyre
  bool operator==(const S_tyre_curve&) const = default;
};

struct S_tyre_type {
  uint32_t key = 0;
  char name[kTyreNameSize] = {};  // always zero-terminated
  std::vector<S_tyre_curve> curves;
};

// A curve as the file holds it: the material and the 18 floats of its block
// (per group: limit in thousandths, angle in degrees, scale, speed, pair-1
// first and second value, pair-2 first and second value, rolling coefficient).
struct S_tyre_curve_block {
  uint32_t material = 0;
  float values[kTyreCurveBlockFloats] = {};
};
struct S_tyre_file_type {
  std::string name;
  uint32_t key = 0;
  std::vector<S_tyre_curve_block> curves;
};

extern std::vector<S_tyre_type> g_tyre_table;

// Rebuilds g_tyre_table from the file. Missing file, another version or a
// damaged file (a count or block reaching past the end): false, and the
// table holds only "user". The callers do not act on the answer.
bool LoadTyres();
// The types of a tyres.bin image, converted; false for another version or a
// damaged image (types then holds nothing).
bool ParseTyreTable(std::span<const uint8_t> file, std::vector<S_tyre_type>& types);
// Fills the curve (material already set) from a block of 18 floats; a short
// block reads its missing floats as 0.
void ConvertTyreCurve(std::span<const uint8_t> block, S_tyre_curve& curve);
// Replaces the table with "user" followed by copies of the types. True.
bool InstallTyreTable(const std::vector<S_tyre_type>& types);
// Empties the table (curve arrays from the last type to the first).
void FreeTyreTable();

// The last entry whose key is the key, or -1.
int32_t FindTyreType(int32_t key);
// For a type index above 0, the last of its curves for the material; -1 when
// none (and always for "user" or an index out of range).
int32_t FindTyreCurve(int32_t type_index, uint32_t material);

// The tyres.bin image of the types, curve blocks of 72 bytes.
std::vector<uint8_t> WriteTyreTable(const std::vector<S_tyre_file_type>& types);
