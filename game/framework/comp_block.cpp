/*
 * Packs byte buffers into run-length blocks and unpacks them again. Packing counts the byte values
 * to choose a marker, emits literals and triples, and patches the block size in last. Unpacking
 * checks the header, expands the codes into a zeroed buffer and hands it over only at the end.
 * CompUnpack is the entry for both directions and goes through Pack when unpack is clear.
 */
#include "game/framework/comp_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/bytes.h"

std::vector<uint8_t> CompPack(std::span<const uint8_t> data) {
  std::array<size_t, 256> freq{};
  for (uint8_t b : data) ++freq[b];
  uint8_t marker = 0;
  // A value absent from the data has count 0 and wins over any present one, so no literal then
  // needs a triple.
  for (int v = 1; v < 256; ++v)
    if (freq[v] < freq[marker]) marker = static_cast<uint8_t>(v);

  ByteWriter w;
  w.U32(kCompMagic);
  w.U32(static_cast<uint32_t>(data.size()));
  w.U32(0);  // block size, patched below
  w.U8(marker);
  size_t i = 0;
  while (i < data.size()) {
    uint8_t b = data[i];
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == b) ++run;
    // A triple costs 3 bytes, so shorter runs gain nothing from it. A marker byte needs one even
    // when single, or unpacking would take it for the start of a triple.
    if (run > 3 || b == marker) {
      // A run of 600 becomes triples of 255, 255 and 90, as the count is one byte.
      for (size_t left = run; left > 0;) {
        size_t n = std::min<size_t>(left, 255);
        w.U8(marker);
        w.U8(b);
        w.U8(static_cast<uint8_t>(n));
        left -= n;
      }
    } else {
      for (size_t k = 0; k < run; ++k) w.U8(b);
    }
    i += run;
  }
  w.PatchU32(8, static_cast<uint32_t>(w.Size()));
  return w.Take();
}

static bool Pack(const void* data, uint32_t length, std::unique_ptr<uint8_t[]>& out,
                 uint32_t& out_size) {
  std::span<const uint8_t> in(static_cast<const uint8_t*>(data), data ? length : 0);
  std::vector<uint8_t> block = CompPack(in);
  out.reset(new (std::nothrow) uint8_t[block.size()]);
  if (!out) return false;
  std::memcpy(out.get(), block.data(), block.size());
  out_size = static_cast<uint32_t>(block.size());
  return true;
}

bool CompUnpack(const void* data, uint32_t length, std::unique_ptr<uint8_t[]>& out,
                uint32_t& out_size, bool unpack) {
  out.reset();
  out_size = 0;
  if (!unpack) return Pack(data, length, out, out_size);

  ByteReader r(data, data ? length : 0);
  uint32_t magic = r.U32();
  uint32_t unpacked = r.U32();
  uint32_t block_size = r.U32();
  uint8_t marker = r.U8();
  // The size limit is tested before the allocation below, which uses the header's figure.
  if (!r.Ok() || magic != kCompMagic || unpacked > kCompMaxUnpackedSize) return false;

  // The caller's length bounds the codes whatever the header claims.
  size_t end = std::min<size_t>(block_size, length);
  // One byte is allocated for an unpacked size of 0, so success still yields a buffer; the
  // trailing () zeroes it for bytes the codes never reach.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[unpacked ? unpacked : 1]());
  if (!buf) return false;
  const uint8_t* codes = static_cast<const uint8_t*>(data);
  size_t pos = kCompHeaderSize;
  size_t o = 0;
  while (pos < end && o < unpacked) {
    uint8_t c = codes[pos];
    if (c != marker) {
      buf[o++] = c;
      ++pos;
      continue;
    }
    if (end - pos < 3) break;  // an incomplete triple ends the codes
    uint8_t fill = codes[pos + 1];
    // With 10 bytes of room left, a count of 200 is cut to 10 and the loop ends.
    size_t count = std::min<size_t>(codes[pos + 2], unpacked - o);
    std::memset(buf.get() + o, fill, count);
    o += count;
    pos += 3;
  }
  out = std::move(buf);
  out_size = unpacked;
  return true;
}
