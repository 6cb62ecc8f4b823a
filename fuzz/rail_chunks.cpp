// The turnout's and the tram and metro line manager's chunks of the scene
// object file: the first byte picks the kind (even: turnout, odd: line
// manager), the rest is the chunk's contents (any length), put inside a chunk
// and followed by another, read by LoadFromChunk as the scene loader reads
// it. The read stays inside the chunk and the turnout's rail names stay
// terminated within their fields.
#include <cstring>
#include <span>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/rail/rail_line_manager.h"
#include "game/rail/turnout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  if (size < 1) return 0;
  const std::span<const uint8_t> contents(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    C_turnout turnout;
    fuzz::ReadActorChunk(contents, [&](C_chunk_file& f) { return turnout.LoadFromChunk(&f); });
    for (const char* name : {turnout.rail1_name, turnout.rail2_name})
      if (!std::memchr(name, 0, sizeof turnout.rail1_name)) __builtin_trap();
  } else {
    C_rail_line_manager manager;
    fuzz::ReadActorChunk(contents, [&](C_chunk_file& f) { return manager.LoadFromChunk(&f); });
  }
  return 0;
}
