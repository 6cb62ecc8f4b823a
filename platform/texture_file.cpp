/*
 * Reads the size and depth of a BMP or TGA picture from its header and checks them against the
 * file's size before any pixel is decoded. ReadTextureInfo picks the reader by content first and
 * by name second. The readers fill the result only once every check has passed, so a failure
 * leaves the caller's structure untouched.
 */
#include "platform/texture_file.h"

#include <cctype>
#include <vector>

#include "platform/bytes.h"
#include "platform/engine_result.h"

namespace {

// Only s is lowered, so the suffix must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

int32_t ReadBmp(ByteSource& src, S_texture_info& out) {
  uint8_t head[54] = {};
  uint64_t size = src.Size();
  // 26 bytes are the 14-byte file header and the smallest picture header of 12. In a file shorter
  // than 54 bytes the rest of head stays zero.
  if (size < 26 ||
      !src.ReadAt(0, head, size < sizeof head ? static_cast<size_t>(size) : sizeof head))
    return yres::kFileCorrupted;
  ByteReader r(head, sizeof head);
  r.Skip(10);
  uint32_t pixel_offset = r.U32();
  uint32_t dib_size = r.U32();
  int64_t width = 0, height = 0;
  uint32_t planes = 0, bpp = 0, compression = 0;
  // The 12-byte header has unsigned 16-bit sides and no compression field; the larger ones have
  // signed 32-bit sides.
  if (dib_size == 12) {
    width = r.U16();
    height = r.U16();
    planes = r.U16();
    bpp = r.U16();
  } else if (dib_size >= 40 && dib_size <= 1024) {
    if (size < 14 + 40) return yres::kFileCorrupted;
    width = r.S32();
    height = r.S32();
    planes = r.U16();
    bpp = r.U16();
    compression = r.U32();
  } else {
    return yres::kFileCorrupted;
  }
  // Held in 64 bits, so even the lowest 32-bit value can be negated without overflow.
  if (height < 0) height = -height;  // top-down rows
  if (planes != 1 || width <= 0 || height <= 0 || width > kMaxTextureSide ||
      height > kMaxTextureSide)
    return yres::kFileCorrupted;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return yres::kFileCorrupted;
  if (pixel_offset < 14 + dib_size || pixel_offset > size) return yres::kFileCorrupted;
  if (compression == 0 || compression == 3) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 12 bytes.
    uint64_t row = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    if (pixel_offset + row * static_cast<uint64_t>(height) > size) return yres::kFileCorrupted;
  } else if (compression == 1 || compression == 2) {
    // Run-length pixels are palette indices: RLE8 of 8 bits, RLE4 of 4.
    if (bpp != (compression == 1 ? 8u : 4u) || pixel_offset >= size) return yres::kFileCorrupted;
  } else {
    return yres::kBadTextureFormat;
  }
  out.kind = TextureFileKind::kBmp;
  out.width = static_cast<uint32_t>(width);
  out.height = static_cast<uint32_t>(height);
  out.bits_per_pixel = bpp;
  out.has_alpha = bpp == 32;
  return yres::kOk;
}

int32_t ReadTga(ByteSource& src, S_texture_info& out) {
  uint8_t head[18];
  if (!src.ReadAt(0, head, sizeof head)) return yres::kFileCorrupted;
  ByteReader r(head, sizeof head);
  uint32_t id_length = r.U8();
  uint32_t map_type = r.U8();
  uint32_t image_type = r.U8();
  r.U16();  // first colour-map entry
  uint32_t map_length = r.U16();
  uint32_t map_entry_bits = r.U8();
  r.U16();  // x origin
  r.U16();  // y origin
  uint32_t width = r.U16();
  uint32_t height = r.U16();
  uint32_t bpp = r.U8();
  uint32_t descriptor = r.U8();
  // Types 9 to 11 are the run-length forms of 1 to 3 (colour-mapped, true colour, grey), so 10
  // becomes 2.
  bool rle = image_type >= 9;
  uint32_t base_type = rle ? image_type - 8 : image_type;
  if (base_type < 1 || base_type > 3 || map_type > 1) return yres::kFileCorrupted;
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return yres::kFileCorrupted;
  if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return yres::kFileCorrupted;
  if (base_type == 1 && map_type != 1) return yres::kFileCorrupted;  // colour-mapped needs a map
  uint64_t map_bytes = 0;
  if (map_type == 1) {
    if (map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 &&
        map_entry_bits != 32)
      return yres::kFileCorrupted;
    // Entry bits round up to whole bytes: 256 entries of 15 bits take 512 bytes.
    map_bytes = static_cast<uint64_t>(map_length) * ((map_entry_bits + 7) / 8);
  }
  uint64_t data = 18ull + id_length + map_bytes;
  uint64_t pixels = static_cast<uint64_t>(width) * height * ((bpp + 7) / 8);
  uint64_t size = src.Size();
  // Plain pixels must fit in full; run-length data needs at least one byte after the map.
  if (rle ? data >= size : data + pixels > size) return yres::kFileCorrupted;
  out.kind = TextureFileKind::kTga;
  out.width = width;
  out.height = height;
  out.bits_per_pixel = bpp;
  out.has_alpha = bpp == 32 || (descriptor & 0x0F) != 0;
  return yres::kOk;
}

}  // namespace

int32_t ReadTextureInfo(ByteSource& source, const std::string& name, S_texture_info& out) {
  uint8_t magic[2] = {};
  // The magic wins over the name, so a BMP named ".tga" is still read as a BMP.
  bool bmp = source.Size() >= 2 && source.ReadAt(0, magic, 2) && magic[0] == 'B' && magic[1] == 'M';
  if (bmp) return ReadBmp(source, out);
  if (EndsWithNoCase(name, ".tga")) return ReadTga(source, out);
  if (EndsWithNoCase(name, ".bmp")) return yres::kFileCorrupted;  // a .bmp without its magic
  return yres::kBadTextureFormat;
}

std::string AlphaCompanionName(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/");
  // A dot before the last separator belongs to a folder: "maps.v2/stone" becomes "maps.v2/stone+".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name + "+";
  return name.substr(0, dot) + "+" + name.substr(dot);
}
