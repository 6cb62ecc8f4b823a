// A door's chunk of the scene object file: the input is the chunk's contents
// (version word and parameters), put inside a chunk and followed by another,
// read by C_door::LoadFromChunk as the scene loader reads it. The read stays
// inside the chunk, every sound name stays within its 16-byte field, and
// what was read comes back the same through the writer.
#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/objects/door.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_door door;
  if (!fuzz::ReadActorChunk(std::vector<uint8_t>(data, data + size),
                            [&](C_chunk_file& f) { return door.LoadFromChunk(&f); }))
    return 0;
  for (const std::string* name : {&door.open_sound, &door.close_sound, &door.locked_sound})
    if (name->size() > kDoorSoundField) __builtin_trap();
  const std::vector<uint8_t> bytes = door.ChunkBytes();
  C_door again;
  again.ReadChunkBytes(bytes.data(), bytes.size());
  if (again.ChunkBytes() != bytes) __builtin_trap();
  return 0;
}
