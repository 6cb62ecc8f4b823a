// The dog's, the airplane's and the gas-station attendant's chunks of the
// scene object file: the first byte picks the kind (by its remainder of 3:
// dog, airplane, attendant), the rest is the chunk's
// contents (any length), put inside a chunk and followed by another, read by
// LoadFromChunk as the scene loader reads it. The read stays inside the
// chunk, and what was read is written back and read again to the same bytes.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/objects/airplane.h"
#include "game/objects/dog.h"
#include "game/objects/pumper.h"

namespace {

template <class T>
void WorldObjectChunkReadBack(const uint8_t* data, size_t size) {
  T obj;
  if (!fuzz::ReadActorChunk(std::span<const uint8_t>(data, size),
                            [&](C_chunk_file& f) { return obj.LoadFromChunk(&f); }))
    __builtin_trap();
  const std::vector<uint8_t> again = obj.ChunkBytes();
  T copy;
  copy.ReadChunkBytes(again.data(), again.size());
  if (copy.ChunkBytes() != again) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0: WorldObjectChunkReadBack<C_dog>(data + 1, size - 1); break;
    case 1: WorldObjectChunkReadBack<C_airplane>(data + 1, size - 1); break;
    default: WorldObjectChunkReadBack<C_pumper>(data + 1, size - 1); break;
  }
  return 0;
}
