// The car particle table (tables\particles.def) held in g_particle_table as
// at start-up, beside a model whose first child is a visual and one whose
// first child is not: the table is built twice (as a mission start rebuilds
// it), looked up by every row and written back.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/vehicle/car_particles.h"
#include "platform/y3d_particle.h"

namespace {

const char kCarParticleSmoke[] =
    "y3d 1 model\n"
    "material \"m\" { color 0.5 0.5 0.5 }\n"
    "visual \"puff\" { pos 0 0.1 0 }\n";
const char kCarParticlePoint[] =
    "y3d 1 model\n"
    "dummy \"point\" { pos 0 0 0 }\n";

std::vector<uint8_t> CarParticleText(const char* text, size_t size) {
  return std::vector<uint8_t>(text, text + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::UseModelFolder();
  fuzz::MountFiles(
      {{"Models\\smoke.y3d", CarParticleText(kCarParticleSmoke, sizeof kCarParticleSmoke - 1)},
       {"Models\\point.y3d", CarParticleText(kCarParticlePoint, sizeof kCarParticlePoint - 1)}});
  g_particle_table.Parse(std::span<const uint8_t>(data, size));
  const uint32_t rows = g_particle_table.Count();
  std::vector<S_car_particle_row> parsed;
  for (int pass = 0; pass < 2; ++pass) {
    LoadCarParticles();
    if (g_car_particles.size() != (rows ? rows : 1u)) __builtin_trap();
    for (size_t i = 0; i < g_car_particles.size(); ++i) {
      const S_car_particle& e = g_car_particles[i];
      const S_car_particle* found = FindCarParticle(static_cast<int32_t>(i));
      if ((found != nullptr) != (e.emitter != nullptr)) __builtin_trap();
      if (!e.emitter) {
        if (e.vectors || !(e.first == S_vector(0, 0, 0)) || !(e.second == S_vector(0, 0, 0)))
          __builtin_trap();
        continue;
      }
      if (e.emitter->GetParam(0) == 0 || std::string(e.emitter->GetName()) != kCarParticleName)
        __builtin_trap();
    }
  }
  for (uint32_t j = 0; j < rows; ++j) {
    const C_def_record record = g_particle_table.Record(j);
    S_car_particle_row row;
    if (ParseCarParticleRow(std::span<const uint8_t>(record.Data(), record.Size()), row))
      parsed.push_back(row);
  }
  // What the writer gives back reads as the same rows.
  const std::vector<uint8_t> written = WriteCarParticleTable(parsed);
  if (written.size() != parsed.size() * kCarParticleRowSize) __builtin_trap();
  for (size_t i = 0; i < parsed.size(); ++i) {
    S_car_particle_row again;
    if (!ParseCarParticleRow(std::span(written).subspan(i * kCarParticleRowSize), again) ||
        again.model != parsed[i].model || again.p0 != parsed[i].p0)
      __builtin_trap();
  }
  FreeCarParticles();
  g_particle_table.Free();
  g_model_cache.Clear();
  return 0;
}
