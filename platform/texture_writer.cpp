/*
 * Turns a picture of ARGB words into the bytes of a TGA or BMP file, built in memory and returned
 * to the caller. Each writer first has Fits check the sides and the pixel count, and gives an
 * empty vector on failure. It then writes the header fields in file order and the pixels after
 * them, so the order of the calls is the file layout.
 */
#include "platform/texture_writer.h"

#include "platform/bytes.h"
#include "platform/texture_file.h"

namespace {

// The product is taken in size_t so that it cannot wrap in 32 bits before the comparison; surplus
// pixels are accepted and ignored.
bool Fits(uint32_t width, uint32_t height, std::span<const uint32_t> argb) {
  return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
         argb.size() >= static_cast<size_t>(width) * height;
}

}  // namespace

std::vector<uint8_t> WriteTga32(uint32_t width, uint32_t height, std::span<const uint32_t> argb) {
  if (!Fits(width, height, argb)) return {};
  ByteWriter w;
  w.U8(0);  // no image id
  w.U8(0);  // no colour map
  w.U8(2);  // true colour, uncompressed
  w.U16(0);
  w.U16(0);
  w.U8(0);  // colour map: none
  w.U16(0);
  w.U16(0);  // origin
  w.U16(static_cast<uint16_t>(width));
  w.U16(static_cast<uint16_t>(height));
  w.U8(32);
  w.U8(0x28);  // 8 alpha bits, first row at the top
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const uint32_t p = argb[i];
    w.U8(static_cast<uint8_t>(p));        // blue
    w.U8(static_cast<uint8_t>(p >> 8));   // green
    w.U8(static_cast<uint8_t>(p >> 16));  // red
    w.U8(static_cast<uint8_t>(p >> 24));  // alpha
  }
  return w.Take();
}

std::vector<uint8_t> WriteBmp24(uint32_t width, uint32_t height, std::span<const uint32_t> argb) {
  if (!Fits(width, height, argb)) return {};
  // Rounds the row up to a multiple of four: width 5 gives 15 bytes, 15 + 3 = 18, masked to 16, so
  // one padding byte.
  const uint32_t row = (width * 3 + 3) & ~3u;
  const uint32_t pixels = row * height;
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + pixels);  // file size
  w.U32(0);
  w.U32(14 + 40);  // pixel offset
  w.U32(40);       // info header
  w.S32(static_cast<int32_t>(width));
  w.S32(static_cast<int32_t>(height));  // positive: bottom row first
  w.U16(1);
  w.U16(24);
  w.U32(0);  // uncompressed
  w.U32(pixels);
  w.U32(2835);  // 72 dpi
  w.U32(2835);
  w.U32(0);
  w.U32(0);
  // The test comes before the decrement, so y runs from height - 1 to 0 and the unsigned counter
  // ends the loop properly.
  for (uint32_t y = height; y-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y) * width + x];
      w.U8(static_cast<uint8_t>(p));
      w.U8(static_cast<uint8_t>(p >> 8));
      w.U8(static_cast<uint8_t>(p >> 16));
    }
    for (uint32_t pad = width * 3; pad < row; ++pad) w.U8(0);
  }
  return w.Take();
}

std::vector<uint8_t> WriteBmp32(uint32_t width, uint32_t height, std::span<const uint32_t> argb) {
  if (!Fits(width, height, argb)) return {};
  // Four-byte pixels always fill whole four-byte units, so rows need no padding.
  const uint32_t pixels = width * 4 * height;
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + pixels);
  w.U32(0);
  w.U32(14 + 40);
  w.U32(40);
  w.S32(static_cast<int32_t>(width));
  w.S32(static_cast<int32_t>(height));
  w.U16(1);
  w.U16(32);
  w.U32(0);  // uncompressed: blue, green, red, alpha
  w.U32(pixels);
  w.U32(2835);
  w.U32(2835);
  w.U32(0);
  w.U32(0);
  for (uint32_t y = height; y-- > 0;)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y) * width + x];
      w.U32(p);
    }
  return w.Take();
}
