// A mission program's definition as the scene object file holds it: one chunk
// read by C_program::ReadDefinition (which compiles the text it finds).
#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/script/program.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  C_chunk_writer w;
  w.Chunk(0xAE51, std::vector<uint8_t>(data, data + size));
  const std::vector<uint8_t> file = w.Take();
  fuzz::MountFile("defs\\def.bin", file.data(), file.size());
  C_chunk_file f;
  if (!f.Open("defs\\def.bin") || !f.ReadChunk()) return 0;
  C_program p;
  p.ReadDefinition(f);
  f.Close();
  return 0;
}
