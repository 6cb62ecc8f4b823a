// A race camera's chunk of the scene object file: the input is the chunk's
// contents, put inside a chunk and followed by another, read by
// C_race_camera::LoadFromChunk as the scene loader reads it. The read stays
// inside the chunk, takes 24 bytes or none, and never takes its frame from
// the file.
#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/racing/race_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_race_camera camera;
  camera.record.param_a = -1.0f;
  if (!fuzz::ReadActorChunk(std::vector<uint8_t>(data, data + size),
                            [&](C_chunk_file& f) { return camera.LoadFromChunk(&f); }))
    return 0;
  if (camera.record.frame != nullptr) __builtin_trap();  // no frame: none from the file
  if (size < kRaceCameraRecordSize && camera.record.param_a != -1.0f) __builtin_trap();
  return 0;
}
