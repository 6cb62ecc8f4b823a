// A car's chunk of the scene object file: the input is the chunk's contents
// (version, packed size, the COMP-packed set-up blob), put inside a chunk and
// followed by another, read by C_car::LoadFromChunk as the scene loader reads
// it; the read stays inside the chunk, and the next chunk is met after it. A
// set-up taken is written back as a chunk that is taken again.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/vehicle/car.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_car car;
  const bool loaded = fuzz::ReadActorChunk(std::span<const uint8_t>(data, size),
                                           [&](C_chunk_file& f) { return car.LoadFromChunk(&f); });

  // The same contents straight from memory agree with the chunk's read.
  C_car direct;
  if (direct.ApplySetupChunk(std::span<const uint8_t>(data, size)) != loaded) __builtin_trap();
  if (loaded) {
    C_car copy;
    if (!copy.ApplySetupChunk(car.SetupChunk())) __builtin_trap();
  }
  return 0;
}
