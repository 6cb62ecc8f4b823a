// A train's block of the scene object file (docs/railway-format.md): the input
// is the chunk's contents, put inside a chunk and followed by another, read by
// C_railway::LoadFromChunk as the scene loader reads it. The read stays inside
// the chunk, the next chunk is met after it, and the parameters read are
// put back into a block that reads the same.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/rail/railway.h"
#include "platform/bytes.h"

namespace {

constexpr uint16_t kRailActorChunk = 0xAE24;

bool RailSameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_railway train;
  if (!fuzz::ReadActorChunk(std::span<const uint8_t>(data, size),
                            [&](C_chunk_file& f) { return train.LoadFromChunk(&f); }))
    __builtin_trap();
  if (train.params.wagon_count < 0 || train.params.wagon_count > 64) __builtin_trap();

  // Written and read again: the same parameters.
  C_chunk_writer again;
  ByteWriter block;
  block.U8(0);
  block.S32(train.params.wagon_count);
  block.F32(train.params.car_length);
  block.F32(train.params.bogie_distance);
  block.F32(train.params.max_speed);
  block.F32(train.params.acceleration);
  block.F32(train.params.mass);
  again.Chunk(kRailActorChunk, block.Data());
  fuzz::MountFiles({{"missions\\fuzz\\scene2.bin", again.Take()}});
  C_chunk_file back;
  if (!back.Open("missions\\fuzz\\scene2.bin") || !back.ReadChunk()) __builtin_trap();
  C_railway copy;
  copy.LoadFromChunk(&back);
  const S_railway_params &a = train.params, &b = copy.params;
  if (a.wagon_count != b.wagon_count || !RailSameBits(a.car_length, b.car_length) ||
      !RailSameBits(a.bogie_distance, b.bogie_distance) || !RailSameBits(a.max_speed, b.max_speed) ||
      !RailSameBits(a.acceleration, b.acceleration) || !RailSameBits(a.mass, b.mass))
    __builtin_trap();
  return 0;
}
