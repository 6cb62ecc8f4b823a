// COMP blocks: unpacking any bytes; what unpacks packs and unpacks back the same.
#include <cstdlib>
#include <cstring>

#include "game/framework/comp_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kCompMaxUnpackedSize) return 0;
  std::unique_ptr<uint8_t[]> out;
  uint32_t out_size = 0;
  if (!CompUnpack(data, static_cast<uint32_t>(size), out, out_size)) return 0;
  // The round trip only for what a real record holds: packing megabytes of a
  // few-byte block is slow without telling more.
  if (out_size > (64u << 10)) return 0;
  std::vector<uint8_t> packed = CompPack(std::span<const uint8_t>(out.get(), out_size));
  std::unique_ptr<uint8_t[]> again;
  uint32_t again_size = 0;
  if (!CompUnpack(packed.data(), static_cast<uint32_t>(packed.size()), again, again_size) ||
      again_size != out_size || (out_size && std::memcmp(out.get(), again.get(), out_size) != 0))
    std::abort();
  return 0;
}
