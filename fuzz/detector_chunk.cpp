// A detector's chunk of the scene object file: the input is the chunk's
// contents (version byte, kind mask and the program's definition), put inside
// a chunk and followed by another, read by C_detector::LoadFromChunk as the
// scene loader reads it. The read stays inside the chunk and the program
// compiles whatever text it got.
#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/objects/detector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_detector detector;
  if (!fuzz::ReadActorChunk(std::vector<uint8_t>(data, data + size),
                            [&](C_chunk_file& f) { return detector.LoadFromChunk(&f); }))
    return 0;
  detector.program.Compile();
  if (detector.program.GetOwner() != &detector) __builtin_trap();
  return 0;
}
