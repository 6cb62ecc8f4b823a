// COMP blocks: the game's run-length packed form of a byte buffer.
//
// Layout (little-endian): "COMP", u32 unpacked size, u32 block size (this
// 13-byte header included), u8 marker, then codes up to the block size. A byte
// other than the marker is a literal; the marker starts a triple {marker, fill
// byte, count} giving count copies of the fill byte (count 0 writes nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

constexpr uint32_t kCompMagic = 0x504D4F43;  // "COMP"
constexpr uint32_t kCompHeaderSize = 13;
// Largest unpacked size accepted; the only packed record is a few kilobytes.
constexpr uint32_t kCompMaxUnpackedSize = 16u << 20;

// unpack set: checks the magic, then unpacks the block of `length` bytes into
// a new buffer of the unpacked size. False, with no buffer and size 0, for a
// wrong magic, a header cut short, an unpacked size above kCompMaxUnpackedSize
// or no memory. Codes are read only below both the header's block size and
// `length`; an incomplete triple at the end is ignored, output past the
// unpacked size is dropped and bytes the codes do not reach stay zero.
//
// unpack clear: packs `length` bytes into a new COMP block (see CompPack).
bool CompUnpack(const void* data, uint32_t length, std::unique_ptr<uint8_t[]>& out,
                uint32_t& out_size, bool unpack = true);

// Packs a buffer: the marker is the byte value that occurs least often (the
// lowest on a tie); runs of more than 3 equal bytes and every run of the
// marker become triples, runs above 255 being cut into triples of 255 and a
// rest; shorter runs are stored as they are.
std::vector<uint8_t> CompPack(std::span<const uint8_t> data);
