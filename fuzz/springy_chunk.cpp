// A springy cluster's set-up chunk of the scene object file: the input is the
// chunk's contents (radius, seven copy counts), read by
// C_hanging_chain::LoadFromChunk as the scene loader reads it. The read stays
// inside the chunk, a refused chunk changes nothing, and what is taken is
// bounded and comes back the same through the writer.
#include <algorithm>

#include "game/framework/chunk_file.h"  // before the support's use of it
#include "fuzz/support/fuzz_support.h"
#include "game/objects/hanging_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  C_hanging_chain chain;
  const std::vector<uint8_t> bytes(data, data + size);
  const bool read =
      fuzz::ReadActorChunk(bytes, [&](C_chunk_file& f) { return chain.LoadFromChunk(&f); });
  if (!read) {
    if (chain.spread_radius != 1.0f ||
        std::any_of(std::begin(chain.copies), std::end(chain.copies), [](uint32_t c) { return c; }))
      __builtin_trap();
    return 0;
  }
  for (uint32_t c : chain.copies)
    if (c > kChainMaxCopies) __builtin_trap();
  if (size >= 32) {
    const std::vector<uint8_t> back = chain.ParamBytes();
    if (!std::equal(back.begin(), back.end(), bytes.begin())) __builtin_trap();
  }
  return 0;
}
