// Length and picture size of a media file (logo clips, music streams, sounds).
//
// Nothing is decoded here. The length comes from, in this order:
//   - our own media header at the start of the file (any extension), written by
//     WriteMediaHeader and described in docs/platform-2d-input.md:
//       0  4 bytes  "KVMD"
//       4  u16      version, 1
//       6  u16      flags: bit 0 the file has a picture (a video clip)
//       8  u32      length in milliseconds, at most kMaxMediaLengthMs
//       12 u16      picture width  (0 without a picture)
//       14 u16      picture height (0 without a picture)
//     The rest of the file is not read.
//   - a RIFF "WAVE" header: the "data" chunk's size over the "fmt " chunk's
//     byte rate;
//   - otherwise a short default (kDefaultMediaLengthMs).
// ".avi" and ".bik" files have a picture, the others none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.h"

constexpr uint32_t kDefaultMediaLengthMs = 1000;
constexpr uint32_t kMaxMediaLengthMs = 4u * 3600u * 1000u;
constexpr uint16_t kDefaultPictureWidth = 320;
constexpr uint16_t kDefaultPictureHeight = 240;
constexpr size_t kMediaHeaderSize = 16;

struct S_media_info {
  uint32_t length_ms = kDefaultMediaLengthMs;
  bool length_known = false;  // false: the default length was taken
  bool has_picture = false;
  uint16_t width = 0;
  uint16_t height = 0;
};

// yres::kOk, or yres::kFileCorrupted for a header of ours or a WAVE header that
// is truncated or impossible.
int32_t ReadMediaInfo(ByteSource& source, const std::string& name, S_media_info& out);

// Our media header for a file of this length; a picture when width and height
// are both above 0.
std::vector<uint8_t> WriteMediaHeader(uint32_t length_ms, uint16_t width = 0, uint16_t height = 0);
