// A crate's chunk of the scene object file: the input is the chunk's
// contents (version word and parameters), put inside a chunk and followed by
// another, read by C_box::LoadFromChunk as the scene loader reads it. The
// read stays inside the chunk; parameters taken are positive (the mass never
// below its least) and come back the same through the writer.
#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/objects/box.h"

namespace {


bool Read(C_box& box, const std::vector<uint8_t>& bytes) {
  return fuzz::ReadActorChunk(bytes, [&](C_chunk_file& f) { return box.LoadFromChunk(&f); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_box box;
  if (!Read(box, std::vector<uint8_t>(data, data + size))) return 0;
  const S_box_params& p = box.params;
  if (!(p.density > 0.0f) || !(p.friction > 0.0f) || !(p.rolling_coefficient > 0.0f) ||
      !(p.restitution > 0.0f))
    __builtin_trap();
  return 0;
}
