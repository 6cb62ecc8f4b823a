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

namespace {

constexpr uint16_t kMassChunk = 0xAE24;
constexpr uint16_t kNextChunk = 0xAE25;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_chunk_writer w;
  w.Chunk(kMassChunk, std::span<const uint8_t>(data, size));
  w.String(kNextChunk, "next");
  fuzz::MountFiles({{"missions\\fuzz\\scene2.bin", w.Take()}});
  C_chunk_file file;
  if (!file.Open("missions\\fuzz\\scene2.bin")) return 0;
  uint16_t id = 0;
  if (!file.ReadChunk(id) || id != kMassChunk) __builtin_trap();
  C_mass_object obj;
  if (!obj.LoadFromChunk(&file)) __builtin_trap();
  if (file.BytesLeft() < 0 || !file.LeaveChunk()) __builtin_trap();
  if (!file.ReadChunk(id) || id != kNextChunk) __builtin_trap();
  file.Close();
  if (!(obj.params.mass >= kMassObjectMinMass && obj.params.mass <= kMassObjectMaxMass))
    __builtin_trap();

  const std::vector<uint8_t> again = obj.ChunkBytes();
  C_mass_object copy;
  copy.ReadChunkBytes(again.data(), again.size());
  if (copy.ChunkBytes() != again) __builtin_trap();
  return 0;
}
