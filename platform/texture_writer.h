// Writers of the two picture kinds that YGraph::LoadTexture reads
// (platform/texture_file.h): for the data tool and for tests that make their
// own textures. Pixels are 32-bit ARGB words, row by row from the top.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// An uncompressed 32-bit TGA with 8 alpha bits, rows stored from the top.
// Empty for a side of 0 or above kMaxTextureSide, or too few pixels.
std::vector<uint8_t> WriteTga32(uint32_t width, uint32_t height, std::span<const uint32_t> argb);

// An uncompressed 24-bit BMP (alpha dropped; a "+" companion carries it),
// rows stored from the bottom and padded to four bytes. Empty as above.
std::vector<uint8_t> WriteBmp24(uint32_t width, uint32_t height, std::span<const uint32_t> argb);

// An uncompressed 32-bit BMP whose top byte is the alpha, for pictures of the
// ".bmp" names that need see-through parts without a "+" companion.
std::vector<uint8_t> WriteBmp32(uint32_t width, uint32_t height, std::span<const uint32_t> argb);
