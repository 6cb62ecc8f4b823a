// An Enemy's parameters as an object record of the scene object file holds
// them (chunk AE24): the human's, the version byte and the script definition,
// read by C_enemy::LoadFromChunk and compiled as mission start compiles them.
#include "fuzz/support/fuzz_support.h"
#include "game/ai/enemy.h"
#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  C_chunk_writer w;
  w.Chunk(0xAE24, std::vector<uint8_t>(data, data + size));
  const std::vector<uint8_t> file = w.Take();
  fuzz::MountFile("defs\\enemy.bin", file.data(), file.size());
  C_chunk_file f;
  if (!f.Open("defs\\enemy.bin") || !f.ReadChunk()) return 0;
  C_enemy* e = new C_enemy;
  e->LoadFromChunk(&f);
  f.Close();
  e->Compile();
  e->Release();
  return 0;
}
