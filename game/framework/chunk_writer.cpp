/*
 * Nested chunks are built with a stack of start offsets: a header goes out with size 0, and ending
 * the chunk patches in the real size once its contents are written.
 */
#include "game/framework/chunk_writer.h"

void C_chunk_writer::Begin(uint16_t id) {
  open_.push_back(out_.Size());
  out_.U16(id);
  out_.U32(0);
}

bool C_chunk_writer::End() {
  if (open_.empty()) return false;
  size_t start = open_.back();
  open_.pop_back();
  // The size field follows the 2-byte id and counts the header too, so 4 bytes of contents store
  // 10.
  out_.PatchU32(start + 2, static_cast<uint32_t>(out_.Size() - start));
  return true;
}

void C_chunk_writer::Chunk(uint16_t id, std::span<const uint8_t> contents) {
  Begin(id);
  out_.Bytes(contents);
  End();
}

void C_chunk_writer::String(uint16_t id, std::string_view text) {
  Begin(id);
  out_.CString(text);
  End();
}

void C_chunk_writer::RawHeader(uint16_t id, uint32_t size) {
  out_.U16(id);
  out_.U32(size);
}

std::vector<uint8_t> C_chunk_writer::Take() {
  while (End()) {
  }
  return out_.Take();
}
