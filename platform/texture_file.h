// Texture headers: the size and depth of a BMP or TGA picture, read from its
// header without decoding the pixels (nothing is drawn headless), with the
// checks that make a truncated or impossible file fail cleanly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/byte_source.h"

enum class TextureFileKind : uint8_t { kBmp, kTga };

struct S_texture_info {
  TextureFileKind kind = TextureFileKind::kBmp;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_pixel = 0;
  bool has_alpha = false;  // 32-bit pixels or alpha bits in a TGA descriptor
};

constexpr uint32_t kMaxTextureSide = 16384;

// A BMP is known by its "BM" magic, a TGA by the ".tga" ending of its name.
// Returns yres::kOk, yres::kBadTextureFormat (neither kind, or a compression we
// do not know) or yres::kFileCorrupted (truncated, or a header that cannot be).
int32_t ReadTextureInfo(ByteSource& source, const std::string& name, S_texture_info& out);

// The companion that carries a picture's alpha: "2blood.bmp" -> "2blood+.bmp".
std::string AlphaCompanionName(const std::string& name);
