// The chunk file reader on any bytes: chunks are entered, read in part,
// nested and left, as the game's readers walk them.
#include "game/framework/chunk_file.h"
#include "fuzz/support/fuzz_support.h"

namespace {

void Walk(C_chunk_file& f, int depth, int& budget) {
  while (f.BytesLeft() > 0 && --budget > 0) {
    uint16_t id = 0;
    if (!f.ReadChunk(id)) break;
    switch (id & 3) {
      case 0:
        if (depth < 16) Walk(f, depth + 1, budget);
        break;
      case 1: {
        uint8_t buf[16];
        f.Read(buf, id >> 12);
        break;
      }
      case 2: f.ReadString(); continue;  // leaves the chunk itself
      default: f.ReadDword(); continue;
    }
    f.LeaveChunk();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::MountFile("fuzz.bin", data, size);
  C_chunk_file f;
  if (!f.Open("fuzz.bin")) return 0;
  int budget = 4096;
  Walk(f, 0, budget);
  while (f.Depth() > 0) f.LeaveChunk();
  f.Close();
  return 0;
}
