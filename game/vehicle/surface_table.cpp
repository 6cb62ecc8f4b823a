// The vehicle surface table.
#include "game/vehicle/surface_table.h"

#include "game/framework/item_tables.h"

std::vector<S_vehicle_surface> g_surface_table;
uint8_t g_surface_index[kSurfaceIndexSize] = {};

namespace {

// Wheels make the tyre sound and leave tracks on these rows only.
bool TakesTyres(uint32_t row) {
  // One answer sets both tyre_sound and tyre_tracks, so the two flags agree in each entry built
  // from a row.
  switch (row) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 38: return true;
    default: return false;
  }
}

float Clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

S_vehicle_surface FromRow(uint32_t row) {
  namespace col = surface_column;
  const C_def_record r = g_material_table.Record(row);
  S_vehicle_surface s;
  s.material = row;
  s.friction = Clamp(r.F32(col::kFriction), 0.0f, 1.0f);
  s.bounce = Clamp(r.F32(col::kBounce), 1.0f, 2.0f);
  s.bump_a_max = r.F32(col::kBumpAMax);
  s.bump_a_min = r.F32(col::kBumpAMin);
  // A row with its limits crossed collapses to the maximum: a minimum of 5 with a maximum of 3
  // gives 3 for both.
  if (s.bump_a_min > s.bump_a_max) s.bump_a_min = s.bump_a_max;
  s.bump_b_max = r.F32(col::kBumpBMax);
  s.bump_b_min = r.F32(col::kBumpBMin);
  if (s.bump_b_min > s.bump_b_max) s.bump_b_min = s.bump_b_max;
  s.bump_height = Clamp(r.F32(col::kBumpHeight), 0.0f, 0.2f);
  s.dust_particle = r.S32(col::kDustParticle);
  s.slide_particle = r.S32(col::kSlideParticle);
  s.scrape_particle = r.S32(col::kScrapeParticle);
  s.tyre_sound = s.tyre_tracks = TakesTyres(row) ? 1 : 0;
  return s;
}

}  // namespace

bool BuildSurfaceTable() {
  std::vector<S_vehicle_surface> entries;
  const uint32_t rows = g_material_table.Count();
  if (rows == 0) {
    // The default entry keeps material 0 and is the only one, so every material byte resolves to
    // it.
    S_vehicle_surface d;
    d.bump_a_min = d.bump_a_max = d.bump_b_min = d.bump_b_max = 100.0f;
    d.friction = 0.35f;
    d.bounce = 1.0f;
    entries.push_back(d);
  }
  for (uint32_t row = 0; row < rows && row < kSurfaceIndexSize; ++row)
    entries.push_back(FromRow(row));
  SetSurfaceTable(entries);
  return true;
}

// The entries must not be g_surface_table itself, because the table is emptied before they are
// read.
void SetSurfaceTable(const std::vector<S_vehicle_surface>& entries) {
  ClearSurfaceTable();
  // Position 0 is what makes a material without an entry use the first one. If a material occurs
  // twice, the later entry takes over its index.
  for (uint8_t& i : g_surface_index) i = 0;
  for (const S_vehicle_surface& e : entries) {
    // The index holds byte positions: the table never outgrows 256 entries.
    if (e.material >= kSurfaceIndexSize || g_surface_table.size() >= kSurfaceIndexSize) continue;
    g_surface_index[e.material] = static_cast<uint8_t>(g_surface_table.size());
    g_surface_table.push_back(e);
  }
}

void ClearSurfaceTable() { g_surface_table.clear(); }

// Clearing the table leaves old positions in the index; the size test catches them and answers
// with the static zeroed entry. A reference into the table must not be kept across a rebuild.
const S_vehicle_surface& GetSurface(uint8_t material) {
  static const S_vehicle_surface kNone;
  const uint8_t i = g_surface_index[material];
  return i < g_surface_table.size() ? g_surface_table[i] : kNone;
}
