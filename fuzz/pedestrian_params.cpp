// A pedestrian population's parameter chunk of the scene object file: the
// input is the chunk's contents, put inside a chunk and followed by another,
// read by C_traffic_person::LoadFromChunk as the scene loader reads it; the
// read stays inside the chunk. Parameters taken are within their bounds and
// are written again and read back the same.
#include "fuzz/support/fuzz_support.h"
#include "game/city/traffic_person.h"
#include "game/framework/chunk_file.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_traffic_person population;
  fuzz::ReadActorChunk(std::span<const uint8_t>(data, size), [&](C_chunk_file& f) {
    population.LoadFromChunk(&f);
    return true;
  });

  const S_pedestrian_params& p = population.params;
  if (p.models.size() > static_cast<size_t>(kMaxPedestrianModels)) __builtin_trap();
  if (p.Total() > kMaxPedestrianRecords) __builtin_trap();
  for (const S_pedestrian_model& m : p.models)
    if (m.count < 0 || m.name.size() > kPedestrianModelNameSize) __builtin_trap();
  ByteWriter out;
  WritePedestrianParams(out, p);
  S_pedestrian_params again;
  ByteReader r(out.Data().data(), out.Size());
  if (!ReadPedestrianParams(r, again) || again.models.size() != p.models.size() ||
      again.max_persons != p.max_persons || again.Total() != p.Total())
    __builtin_trap();
  return 0;
}
