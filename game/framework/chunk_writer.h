// Builds chunk files in memory, for tools that write the game's data files and
// for tests that need small files of their own.
//
//   C_chunk_writer w;
//   w.Begin(0x4C53);           // header with the size filled in by End
//   w.Out().U32(7);            // contents through the byte writer
//   w.String(0x0010, "name");  // a chunk holding a zero-terminated text
//   w.End();
//   std::vector<uint8_t> bytes = w.Take();
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

class C_chunk_writer {
public:
  // Opens a chunk: its header now, its size when it is ended.
  void Begin(uint16_t id);
  // Ends the innermost open chunk; false when none is open.
  bool End();
  // A whole chunk holding the bytes.
  void Chunk(uint16_t id, std::span<const uint8_t> contents);
  // A whole chunk holding the text and its terminating zero.
  void String(uint16_t id, std::string_view text);
  // A chunk header with any size, as corrupt files have it.
  void RawHeader(uint16_t id, uint32_t size);

  ByteWriter& Out() { return out_; }
  size_t OpenChunks() const { return open_.size(); }
  // Ends every open chunk and hands the bytes over.
  std::vector<uint8_t> Take();

private:
  ByteWriter out_;
  std::vector<size_t> open_;
};
