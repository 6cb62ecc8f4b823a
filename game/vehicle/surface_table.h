// The vehicle surface table: friction, bounce, random bumps, particle kinds
// and two effect flags of every ground material, built from the vehicle
// columns of the materials table (rows 264 to 303) at start-up and whenever a
// mission is prepared. Readers look a material byte up with GetSurface; a
// material without an entry of its own uses the first entry.
#pragma once

#include <cstdint>
#include <vector>

struct S_vehicle_surface {
  uint32_t material = 0;  // row of the materials table
  float bump_a_min = 0.0f;
  float bump_a_max = 0.0f;
  float bump_b_min = 0.0f;
  float bump_b_max = 0.0f;
  float bump_height = 0.0f;  // 0 .. 0.2
  float friction = 0.0f;     // 0 .. 1
  float bounce = 0.0f;       // 1 .. 2
  int32_t dust_particle = 0;
  int32_t slide_particle = 0;
  int32_t scrape_particle = 0;  // negative also selects sparks on impacts
  uint8_t tyre_sound = 0;
  uint8_t tyre_tracks = 0;
  bool operator==(const S_vehicle_surface&) const = default;
};

// Offsets of the vehicle columns in a materials row.
namespace surface_column {
constexpr uint32_t kFriction = 264;        // f32
constexpr uint32_t kBounce = 268;          // f32
constexpr uint32_t kBumpAMax = 272;        // f32
constexpr uint32_t kBumpAMin = 276;        // f32
constexpr uint32_t kBumpBMax = 280;        // f32
constexpr uint32_t kBumpBMin = 284;        // f32
constexpr uint32_t kBumpHeight = 288;      // f32
constexpr uint32_t kDustParticle = 292;    // s32
constexpr uint32_t kSlideParticle = 296;   // s32
constexpr uint32_t kScrapeParticle = 300;  // s32
}  // namespace surface_column

// One entry per material byte value: material 255 has its entry too.
inline constexpr uint32_t kSurfaceIndexSize = 256;

extern std::vector<S_vehicle_surface> g_surface_table;
extern uint8_t g_surface_index[kSurfaceIndexSize];

// Builds the table from g_material_table: one default entry when it has no
// rows (friction 0.35, bounce 1.0, bump lengths 100), else one entry per row
// up to row 255 (further rows are ignored), clamped. True.
bool BuildSurfaceTable();
// Replaces the table with the entries and indexes each by its material; an
// entry of a material above 255 is left out.
void SetSurfaceTable(const std::vector<S_vehicle_surface>& entries);
void ClearSurfaceTable();
// The entry of a material byte; a zeroed entry while the table is empty.
const S_vehicle_surface& GetSurface(uint8_t material);
