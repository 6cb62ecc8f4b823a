/*
 * Works out a media file's length and picture size from its first bytes and its name's extension.
 * ReadMediaInfo resets the result to the defaults, then chooses by magic: "KVMD" goes to
 * ReadOwnHeader, whose answer is final, while a RIFF "WAVE" goes through ReadWave and then, like
 * unrecognised data, gets its picture from the extension. WriteMediaHeader produces the 16 bytes
 * that ReadOwnHeader parses, so the two must change together.
 */
#include "platform/media_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/bytes.h"
#include "platform/engine_result.h"

namespace {

constexpr uint16_t kMediaHeaderVersion = 1;
constexpr int kMaxRiffChunks = 4096;

// The result keeps its dot: "Logo.AVI" gives ".avi". A dot before the last separator belongs to a
// folder, so "a.b/clip" gives an empty string.
std::string LowerExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

int32_t ReadOwnHeader(ByteSource& src, S_media_info& out) {
  uint8_t head[kMediaHeaderSize];
  if (!src.ReadAt(0, head, sizeof head)) return yres::kFileCorrupted;
  ByteReader r(head, sizeof head);
  r.Skip(4);
  uint16_t version = r.U16();
  uint16_t flags = r.U16();
  uint32_t length = r.U32();
  uint16_t width = r.U16();
  uint16_t height = r.U16();
  if (version != kMediaHeaderVersion || (flags & ~1u) != 0 || length > kMaxMediaLengthMs)
    return yres::kFileCorrupted;
  bool picture = (flags & 1) != 0;
  // The flag and the sizes must agree: flag set with 320 x 0 fails the first test, flag clear with
  // 320 x 0 the second.
  if (picture != (width > 0 && height > 0) || (!picture && (width || height)))
    return yres::kFileCorrupted;
  out.length_ms = length;
  out.length_known = true;
  out.has_picture = picture;
  out.width = width;
  out.height = height;
  return yres::kOk;
}

// Walks the chunks from offset 12, just past "RIFF", the size and "WAVE", until both "fmt " and
// "data" are found, in either order.
int32_t ReadWave(ByteSource& src, S_media_info& out) {
  uint64_t size = src.Size();
  uint64_t pos = 12;
  bool have_fmt = false, have_data = false;
  uint32_t byte_rate = 0;
  uint64_t data_size = 0;
  for (int n = 0; n < kMaxRiffChunks && !(have_fmt && have_data); ++n) {
    uint8_t ch[8];
    // Running out of chunks only ends the walk; the check after the loop decides whether enough
    // was found.
    if (pos + 8 > size || !src.ReadAt(pos, ch, 8)) break;
    ByteReader r(ch, 8);
    char id[4];
    r.Read(id, 4);
    uint64_t body = r.U32();
    uint64_t body_at = pos + 8;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (body < 16 || !src.ReadAt(body_at, fmt, sizeof fmt)) return yres::kFileCorrupted;
      ByteReader f(fmt, sizeof fmt);
      f.U16();  // format tag
      uint16_t channels = f.U16();
      uint32_t rate = f.U32();
      byte_rate = f.U32();
      if (channels == 0 || rate == 0 || byte_rate == 0) return yres::kFileCorrupted;
      have_fmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      // A data chunk cut short (or written with an open size) counts what is there.
      data_size = body_at <= size ? std::min<uint64_t>(body, size - body_at) : 0;
      have_data = true;
    }
    // Chunks are padded to an even size: a 5-byte body at 20 puts the next header at 26. The
    // 64-bit sum cannot wrap on a huge 32-bit size.
    pos = body_at + body + (body & 1);
  }
  if (!have_fmt || !have_data) return yres::kFileCorrupted;
  // byte_rate is nonzero once have_fmt is set. 88200 bytes at 176400 per second give 500 ms.
  uint64_t ms = data_size * 1000 / byte_rate;
  out.length_ms = static_cast<uint32_t>(std::min<uint64_t>(ms, kMaxMediaLengthMs));
  out.length_known = true;
  return yres::kOk;
}

}  // namespace

int32_t ReadMediaInfo(ByteSource& source, const std::string& name, S_media_info& out) {
  out = S_media_info{};
  std::string ext = LowerExtension(name);
  bool clip = ext == ".avi" || ext == ".bik";
  uint8_t magic[12] = {};
  uint64_t size = source.Size();
  bool head = size >= 4 && source.ReadAt(0, magic, size >= 12 ? 12 : 4);
  if (head && std::memcmp(magic, "KVMD", 4) == 0) return ReadOwnHeader(source, out);
  if (head && size >= 12 && std::memcmp(magic, "RIFF", 4) == 0 &&
      std::memcmp(magic + 8, "WAVE", 4) == 0) {
    int32_t r = ReadWave(source, out);
    if (r < 0) return r;
  }
  if (clip) {
    out.has_picture = true;
    out.width = kDefaultPictureWidth;
    out.height = kDefaultPictureHeight;
  }
  return yres::kOk;
}

// One zero dimension drops both, since ReadOwnHeader rejects a half-filled size.
std::vector<uint8_t> WriteMediaHeader(uint32_t length_ms, uint16_t width, uint16_t height) {
  bool picture = width > 0 && height > 0;
  ByteWriter w;
  w.Bytes("KVMD", 4);
  w.U16(kMediaHeaderVersion);
  w.U16(picture ? 1 : 0);
  w.U32(length_ms);
  w.U16(picture ? width : 0);
  w.U16(picture ? height : 0);
  return w.Take();
}
