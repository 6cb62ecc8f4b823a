/*
 * Builds byte images for file-reading tests and damages valid ones. The builders write their
 * fields straight through ByteWriter, so a COMP header may disagree with its contents when the
 * caller asks for that. Mutate draws each choice from the caller's generator, so the same seed and
 * the same earlier draws give the same damage.
 */
#include "tests/support/data_fixtures.h"

#include "game/framework/comp_block.h"
#include "platform/bytes.h"

namespace fixtures {

std::vector<uint8_t> RawCompBlock(uint32_t unpacked_size, uint8_t marker,
                                  const std::vector<uint8_t>& codes, uint32_t block_size) {
  ByteWriter w;
  w.U32(kCompMagic);
  w.U32(unpacked_size);
  w.U32(block_size ? block_size : static_cast<uint32_t>(kCompHeaderSize + codes.size()));
  w.U8(marker);
  w.Bytes(codes.data(), codes.size());
  return w.Take();
}

std::vector<uint8_t> SilentWave(uint32_t data_bytes) {
  ByteWriter w;
  w.Bytes("RIFF", 4);
  // Counts all that follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the data
  // header, then the samples. 8000 samples give 8036.
  w.U32(36 + data_bytes);
  w.Bytes("WAVEfmt ", 8);
  w.U32(16);
  w.U16(1);     // PCM
  w.U16(1);     // mono
  w.U32(8000);  // samples a second
  w.U32(8000);  // bytes a second
  w.U16(1);
  w.U16(8);
  w.Bytes("data", 4);
  w.U32(data_bytes);
  w.Zeros(data_bytes);
  return w.Data();
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& valid, Lcg& rng) {
  std::vector<uint8_t> b = valid;
  // One to four edits, each on the result of the last, so a cut can leave too little for a later
  // edit, which then does nothing.
  int edits = 1 + static_cast<int>(rng.Below(4));
  for (int e = 0; e < edits; ++e) {
    switch (rng.Below(4)) {
      case 0:  // flip a byte
        if (!b.empty())
          b[rng.Below(static_cast<uint32_t>(b.size()))] ^= static_cast<uint8_t>(1 + rng.Below(255));
        break;
      case 1: {  // a 32-bit field set to an extreme
        if (b.size() < 4) break;
        static const uint32_t kValues[] = {0,          1,          5,          6,         7,
                                           0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffa};
        uint32_t v = kValues[rng.Below(sizeof(kValues) / sizeof(kValues[0]))];
        // The last start leaves room for four bytes: a size of 10 gives 0 to 6, and 6 writes bytes
        // 6 to 9.
        size_t at = rng.Below(static_cast<uint32_t>(b.size() - 3));
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        break;
      }
      case 2:  // cut
        b.resize(rng.Below(static_cast<uint32_t>(b.size() + 1)));
        break;
      default:  // extra bytes
        for (uint32_t n = 1 + rng.Below(16); n > 0; --n)
          b.push_back(static_cast<uint8_t>(rng.Next()));
        break;
    }
  }
  return b;
}

}  // namespace fixtures
