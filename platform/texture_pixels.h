// The pixels of a BMP or TGA texture, for the window that draws them (headless
// only the header is read, platform/texture_file.h). Every kind the header
// reader accepts decodes: BMP of 1, 4, 8, 16, 24 and 32 bits, uncompressed,
// bit fields or RLE; TGA types 1 to 3 and 9 to 11. A file whose pixels run
// short fails as corrupted, as does a run-length BMP of more than 4096 x 4096
// pixels; nothing is read past the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/texture_file.h"

// info gets the header, argb the picture: rows top-down, 0xAARRGGBB, alpha
// 0xFF where the file has none. yres::kOk or the header reader's errors;
// yres::kFileCorrupted for pixel data that is cut short or impossible.
int32_t DecodeTexturePixels(ByteSource& source, const std::string& name, S_texture_info& info,
                            std::vector<uint32_t>& argb);

// Puts the alpha companion's brightness into the picture's alpha (the
// companion is scaled to the picture's size by nearest pixels).
void ApplyAlphaCompanion(std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                         const std::vector<uint32_t>& alpha, uint32_t alpha_width,
                         uint32_t alpha_height);
