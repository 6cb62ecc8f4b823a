// PNG pictures: the window's screenshots are written as 8-bit RGBA PNG files
// (zlib-compressed, every row with filter 0), and read back by the same
// reader that checks them. The reader takes what the writer makes and any
// 8-bit RGB or RGBA PNG without interlace, with any of the five row filters;
// a truncated, oversized or corrupt file fails with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMaxPngSide = 16384;
constexpr uint64_t kMaxPngPixels = uint64_t{1} << 26;

// Pixels are rows top-down, 0xAARRGGBB.
std::vector<uint8_t> WritePngBytes(uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& argb);
bool WritePngFile(const std::string& host_path, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& argb, std::string& error);
bool ReadPngBytes(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height,
                  std::vector<uint32_t>& argb, std::string& error);
