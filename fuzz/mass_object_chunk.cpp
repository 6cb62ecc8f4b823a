// A mass object's chunk of the scene object file: the input is the chunk's
// contents (any version, any length), put inside a chunk and followed by
// another, read by C_mass_object::LoadFromChunk as the scene loader reads it.
// The read stays inside the chunk, the mass stays in its range, and what was
// read is written back and read again to the same parameters.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/objects/mass_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_mass_object obj;
  if (!fuzz::ReadActorChunk(std::span<const uint8_t>(data, size),
                            [&](C_chunk_file& f) { return obj.LoadFromChunk(&f); }))
    __builtin_trap();
  if (!(obj.params.mass >= kMassObjectMinMass && obj.params.mass <= kMassObjectMaxMass))
    __builtin_trap();

  const std::vector<uint8_t> again = obj.ChunkBytes();
  C_mass_object copy;
  copy.ReadChunkBytes(again.data(), again.size());
  if (copy.ChunkBytes() != again) __builtin_trap();
  return 0;
}
