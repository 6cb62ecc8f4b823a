/*
 * Decodes BMP and TGA files into 32-bit pixels, alpha in the top byte, then red, green and blue,
 * with the top row first. DecodeTexturePixels has the header checked by ReadTextureInfo, loads the
 * whole file and hands both to the decoder of that kind. The decoders read the header again for
 * the fields S_texture_info lacks, but rely on its size and depth having passed those checks.
 * ApplyAlphaCompanion is a separate step that takes a picture's alpha from the brightness of a
 * second one.
 */
#include "platform/texture_pixels.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/engine_result.h"

namespace {

constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;
// Run-length BMP codes can end a picture or jump across it in a few bytes, so
// its size is not bounded by the file's: a picture is decoded whole, and one
// of more pixels than this (64 MB) is refused.
constexpr uint64_t kMaxRunLengthBmpPixels = uint64_t{4096} * 4096;

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// 5-bit channels widened to 8 bits.
uint32_t From555(uint32_t v, bool with_alpha) {
  // Scaling by 255/31 maps 31 to exactly 255 and 16 to 131.
  uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
  uint32_t a = with_alpha ? ((v & 0x8000) ? 255 : 0) : 255;
  return Argb(a, r * 255 / 31, g * 255 / 31, b * 255 / 31);
}

// A channel picked out by a bit-field mask, widened to 8 bits.
uint32_t Channel(uint32_t v, uint32_t mask) {
  // Without this return the search for the lowest set bit would not end on an empty mask.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t bits = mask >> shift;
  uint32_t max = bits;
  // Scaled by the mask's own largest value, so any width reaches 255: mask 0x07E0 gives a largest
  // value of 63, and 32 becomes 129. The product needs 64 bits when the mask is wide.
  return static_cast<uint32_t>((static_cast<uint64_t>((v >> shift) & bits) * 255) / max);
}

bool ReadAll(ByteSource& src, std::vector<uint8_t>& out) {
  if (src.Size() > kMaxFileBytes) return false;
  out.resize(static_cast<size_t>(src.Size()));
  return out.empty() || src.ReadAt(0, out.data(), out.size());
}

int32_t DecodeBmp(const std::vector<uint8_t>& file, const S_texture_info& info,
                  std::vector<uint32_t>& argb) {
  ByteReader r(file.data(), file.size());
  r.Skip(10);
  const uint32_t pixel_offset = r.U32();
  const uint32_t dib = r.U32();
  int32_t raw_height = 0;
  uint32_t compression = 0, colours_used = 0;
  if (dib == 12) {
    r.U16();
    // Accepted heights are at most 16384, so this is never negative and a picture with a 12-byte
    // header is always bottom-up.
    raw_height = static_cast<int16_t>(r.U16());
    r.U16();
    r.U16();
  } else {
    r.S32();
    raw_height = r.S32();
    r.U16();
    r.U16();
    compression = r.U32();
    r.U32();
    r.U32();
    r.U32();
    colours_used = r.U32();
    r.U32();
  }
  const uint32_t w = info.width, h = info.height, bpp = info.bits_per_pixel;
  const bool top_down = raw_height < 0;
  // Masks of bit-field pixels: after a 40-byte header, or inside a larger one.
  uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
  // 32-bit pixels without bit fields take their fourth byte as alpha.
  if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
  if (compression == 3) {
    ByteReader m(file.data(), file.size());
    m.Seek(14 + 40);
    // The masks start at byte 54 in either layout. Only a header of 56 bytes or more holds a
    // fourth one for alpha; without it the pixels come out opaque.
    for (int i = 0; i < (dib >= 56 ? 4 : 3); ++i) masks[i] = m.U32();
    if (dib < 56) masks[3] = 0;
    if (!m.Ok()) return yres::kFileCorrupted;
  }
  // The palette follows the header.
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0 means the full palette for the depth, such as 16 colours for 4 bits.
    uint32_t count = colours_used ? std::min<uint32_t>(colours_used, 256) : (1u << bpp);
    const size_t entry = dib == 12 ? 3 : 4;
    ByteReader p(file.data(), file.size());
    p.Seek(14 + dib);
    for (uint32_t i = 0; i < count && p.Has(entry); ++i) {
      uint32_t b = p.U8(), g = p.U8(), rr = p.U8();
      if (entry == 4) p.U8();
      palette.push_back(Argb(255, rr, g, b));
    }
    // Padding to 256 entries keeps every index of up to 8 bits in bounds; colours the file lacks
    // become opaque black.
    palette.resize(256, Argb(255, 0, 0, 0));
  }
  if ((compression == 1 || compression == 2) &&
      static_cast<uint64_t>(w) * h > kMaxRunLengthBmpPixels)
    return yres::kFileCorrupted;
  // Pixels that run-length codes skip or never reach keep this opaque black.
  argb.assign(static_cast<size_t>(w) * h, Argb(255, 0, 0, 0));
  auto put = [&](uint32_t x, uint32_t row, uint32_t c) {
    // Runs and jumps may pass the edge of the picture, so such pixels are dropped here.
    if (x >= w || row >= h) return;
    uint32_t y = top_down ? row : h - 1 - row;
    argb[static_cast<size_t>(y) * w + x] = c;
  };
  if (compression == 1 || compression == 2) {  // RLE8 / RLE4
    ByteReader p(file.data(), file.size());
    p.Seek(pixel_offset);
    uint32_t x = 0, row = 0;
    const bool four = compression == 2;
    while (p.Has(2) && row < h) {
      uint32_t n = p.U8(), v = p.U8();
      if (n > 0) {
        // In RLE4 the two halves of v alternate, high half first: n = 3 and v = 0x12 give the
        // indices 1, 2, 1.
        for (uint32_t i = 0; i < n; ++i, ++x)
          put(x, row, palette[four ? ((i & 1) ? v & 15 : v >> 4) : v]);
      } else if (v == 0) {
        x = 0, ++row;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        // A jump moves right and on by whole rows from the current position, leaving the pixels
        // between untouched.
        x += p.U8();
        row += p.U8();
      } else {
        // Literal pixels, padded to an even number of bytes: 5 pixels of RLE4 fill 3 bytes and 4
        // are skipped. The check for enough bytes must come before the direct reads through Data.
        const uint32_t bytes = four ? (v + 1) / 2 : v;
        if (!p.Has(bytes)) return yres::kFileCorrupted;
        for (uint32_t i = 0; i < v; ++i, ++x) {
          uint32_t byte = p.Data()[p.Pos() + (four ? i / 2 : i)];
          put(x, row, palette[four ? ((i & 1) ? byte & 15 : byte >> 4) : byte]);
        }
        p.Skip((bytes + 1) & ~1u);
      }
    }
    return yres::kOk;
  }
  const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  if (pixel_offset + stride * h > file.size()) return yres::kFileCorrupted;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* line = file.data() + pixel_offset + stride * row;
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = 0;
      switch (bpp) {
        // The leftmost pixel is the highest bit of its byte.
        case 1: c = palette[(line[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: c = palette[(x & 1) ? line[x / 2] & 15 : line[x / 2] >> 4]; break;
        case 8: c = palette[line[x]]; break;
        case 16: {
          uint32_t v = line[x * 2] | (line[x * 2 + 1] << 8);
          c = compression == 3 ? Argb(masks[3] ? Channel(v, masks[3]) : 255, Channel(v, masks[0]),
                                      Channel(v, masks[1]), Channel(v, masks[2]))
                               : From555(v, false);
          break;
        }
        case 24: c = Argb(255, line[x * 3 + 2], line[x * 3 + 1], line[x * 3]); break;
        case 32: {
          // The top byte is widened to unsigned first, since shifting it as an int could run into
          // the sign bit.
          uint32_t v = static_cast<uint32_t>(line[x * 4]) | (line[x * 4 + 1] << 8) |
                       (line[x * 4 + 2] << 16) | (static_cast<uint32_t>(line[x * 4 + 3]) << 24);
          c = Argb(masks[3] ? Channel(v, masks[3]) : 255, Channel(v, masks[0]),
                   Channel(v, masks[1]), Channel(v, masks[2]));
          break;
        }
      }
      put(x, row, c);
    }
  }
  return yres::kOk;
}

uint32_t TgaColour(const uint8_t* p, uint32_t bits) {
  switch (bits) {
    case 8: return Argb(255, p[0], p[0], p[0]);
    // In 15-bit colours the top bit is ignored; in 16-bit ones it is the alpha, either 0 or 255.
    case 15: return From555(p[0] | (p[1] << 8), false);
    case 16: return From555(p[0] | (p[1] << 8), true);
    case 24: return Argb(255, p[2], p[1], p[0]);
    default: return Argb(p[3], p[2], p[1], p[0]);
  }
}

int32_t DecodeTga(const std::vector<uint8_t>& file, const S_texture_info& info,
                  std::vector<uint32_t>& argb) {
  ByteReader r(file.data(), file.size());
  const uint32_t id_length = r.U8(), map_type = r.U8(), image_type = r.U8();
  const uint32_t map_first = r.U16(), map_length = r.U16(), map_bits = r.U8();
  // These 8 bytes are the origin and the sides; the checked sides come from info.
  r.Skip(4);
  r.Skip(4);
  const uint32_t bpp = r.U8(), descriptor = r.U8();
  const uint32_t w = info.width, h = info.height;
  const bool rle = image_type >= 9;
  const uint32_t base = rle ? image_type - 8 : image_type;
  r.Skip(id_length);
  std::vector<uint32_t> map;
  // The map is read even if the pixels do not use it, because they start after it. Its entry sizes
  // were limited to 2 to 4 bytes by the header check, so they fit in e.
  if (map_type == 1) {
    const uint32_t entry = (map_bits + 7) / 8;
    for (uint32_t i = 0; i < map_length; ++i) {
      uint8_t e[4] = {};
      for (uint32_t k = 0; k < entry; ++k) e[k] = r.U8();
      map.push_back(TgaColour(e, map_bits));
    }
  }
  if (!r.Ok()) return yres::kFileCorrupted;
  const uint32_t size = (bpp + 7) / 8;
  const bool bottom_up = !(descriptor & 0x20);
  const bool right_to_left = (descriptor & 0x10) != 0;
  // The alpha bits of 32-bit pixels count only when the descriptor names them.
  const bool alpha_bits = (descriptor & 0x0F) != 0 || bpp == 32;
  auto colour = [&](const uint8_t* p) -> uint32_t {
    if (base == 1) {
      uint32_t index = size == 1 ? p[0] : (p[0] | (p[1] << 8));
      // Indices count from the map's first entry: with map_first 16, index 20 is entry 4. Lower
      // indices fall to entry 0, and those past the end give opaque black.
      index -= std::min(index, map_first);
      return index < map.size() ? map[index] : Argb(255, 0, 0, 0);
    }
    if (base == 3) return Argb(255, p[0], p[0], p[0]);
    uint32_t c = TgaColour(p, bpp);
    // Forces 16-bit pixels opaque when the descriptor names no alpha bits; 32-bit pixels keep
    // their fourth byte either way.
    return alpha_bits ? c : (c | 0xFF000000u);
  };
  const uint64_t total = static_cast<uint64_t>(w) * h;
  // A packet gives at most 128 pixels and takes a head and a pixel: a file
  // too short for the picture fails before the picture is allocated.
  if (rle && r.Remaining() / (1 + uint64_t{size}) < (total + 127) / 128)
    return yres::kFileCorrupted;
  argb.assign(static_cast<size_t>(w) * h, Argb(255, 0, 0, 0));
  uint64_t n = 0;
  auto put = [&](uint32_t c) {
    // n counts pixels in file order. In a bottom-up picture of 4 by 2, n = 5 is x 1 in the second
    // stored row, which is the top row of the result.
    uint32_t x = static_cast<uint32_t>(n % w), row = static_cast<uint32_t>(n / w);
    if (right_to_left) x = w - 1 - x;
    uint32_t y = bottom_up ? h - 1 - row : row;
    argb[static_cast<size_t>(y) * w + x] = c;
    ++n;
  };
  while (n < total) {
    if (!rle) {
      if (!r.Has(size)) return yres::kFileCorrupted;
      put(colour(r.Data() + r.Pos()));
      r.Skip(size);
      continue;
    }
    const uint32_t head = r.U8();
    // The low 7 bits hold the count less one, and the high bit marks a repeated pixel: 0x82
    // repeats one pixel 3 times, 0x02 is followed by 3 separate ones.
    const uint32_t count = (head & 0x7F) + 1;
    if (!r.Ok()) return yres::kFileCorrupted;
    if (head & 0x80) {
      if (!r.Has(size)) return yres::kFileCorrupted;
      const uint32_t c = colour(r.Data() + r.Pos());
      r.Skip(size);
      // A packet may run across row ends, since put derives the row from n; what exceeds the
      // picture is dropped.
      for (uint32_t i = 0; i < count && n < total; ++i) put(c);
    } else {
      for (uint32_t i = 0; i < count && n < total; ++i) {
        if (!r.Has(size)) return yres::kFileCorrupted;
        put(colour(r.Data() + r.Pos()));
        r.Skip(size);
      }
    }
  }
  return yres::kOk;
}

}  // namespace

int32_t DecodeTexturePixels(ByteSource& source, const std::string& name, S_texture_info& info,
                            std::vector<uint32_t>& argb) {
  argb.clear();
  int32_t result = ReadTextureInfo(source, name, info);
  if (result < 0) return result;
  std::vector<uint8_t> file;
  if (!ReadAll(source, file)) return yres::kFileCorrupted;
  result = info.kind == TextureFileKind::kBmp ? DecodeBmp(file, info, argb)
                                              : DecodeTga(file, info, argb);
  // A decoder can fail with the picture partly filled, so callers get an empty vector on every
  // error, though info may already be set.
  if (result < 0) argb.clear();
  return result;
}

void ApplyAlphaCompanion(std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                         const std::vector<uint32_t>& alpha, uint32_t alpha_width,
                         uint32_t alpha_height) {
  // Sizes that do not match the vectors leave the picture as it was.
  if (!alpha_width || !alpha_height ||
      alpha.size() < static_cast<size_t>(alpha_width) * alpha_height ||
      argb.size() < static_cast<size_t>(width) * height)
    return;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Takes the companion pixel at the same relative place, so the sizes may differ: x = 63 of
      // 64 reads column 15 of 16.
      const uint32_t ax = static_cast<uint32_t>(static_cast<uint64_t>(x) * alpha_width / width);
      const uint32_t ay = static_cast<uint32_t>(static_cast<uint64_t>(y) * alpha_height / height);
      const uint32_t a = alpha[static_cast<size_t>(ay) * alpha_width + ax];
      const uint32_t bright = (((a >> 16) & 255) + ((a >> 8) & 255) + (a & 255)) / 3;
      uint32_t& p = argb[static_cast<size_t>(y) * width + x];
      // The brightness replaces the old alpha and does not combine with it: black becomes
      // transparent, white opaque.
      p = (p & 0x00FFFFFFu) | (bright << 24);
    }
}
