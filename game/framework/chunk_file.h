// Reader of the game's nested binary data files through the archives.
//
// A file is a sequence of chunks {u16 id, u32 size of the whole chunk with its
// 6-byte header, contents}; contents hold data, nested chunks or both. A user
// builds one C_chunk_file for one file, walks the chunks with ReadChunk, reads
// with bounded Reads and leaves each chunk with LeaveChunk:
//
//   Open; ReadChunk(top) and check its id;
//   while (BytesLeft() > 0) { if (!ReadChunk(id)) break; switch (id) ...; LeaveChunk(); }
//   LeaveChunk(); Close();
//
// Unknown ids are left with LeaveChunk and so skipped whole. The position is
// always asked of the archive handle, so callers that read through the handle
// directly (GetHandle) stay in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/framework/kstring.h"

// Memory of the chunk offset stacks, in 32-bit words.
class C_chunk_alloc {
public:
  // Room for n words, or null.
  uint32_t* Alloc(uint32_t n);
  void Free(uint32_t* words);
};

extern C_chunk_alloc g_chunk_alloc;

class C_chunk_file {
public:
  C_chunk_file();
  ~C_chunk_file();
  C_chunk_file(const C_chunk_file&) = delete;
  C_chunk_file& operator=(const C_chunk_file&) = delete;

  // Empties the offset stack.
  void InitStack();

  // Opens a file of the archives for reading, or with write set a new file
  // below the data root for writing. Refused while open.
  bool Open(const char* name, bool write = false);
  bool Close();

  // Reads the next chunk header and enters the chunk. False when closed, at
  // the end of the file (fewer than 6 header bytes) or for a header whose size
  // is below 6 or whose end lies beyond what a file position can hold; the
  // position and the stack are then as before. A chunk is not checked against
  // its parent's end.
  bool ReadChunk(uint16_t& id);
  bool ReadChunk() {
    uint16_t id;
    return ReadChunk(id);
  }

  // Reads n bytes. False with nothing read and the position unchanged when
  // more than the innermost chunk's bytes left (none when that is negative)
  // or the file's bytes left are asked, or when closed.
  bool Read(void* buffer, uint32_t n);
  // The next bytes of the chunk, at most max_bytes (fewer where the chunk
  // ends first): a record that grew over versions. Empty when they cannot be
  // read.
  std::vector<uint8_t> ReadUpTo(uint32_t max_bytes);

  // Innermost chunk end - position (the file's end with no chunk entered);
  // 0 when closed or when the position cannot be told.
  int32_t BytesLeft() const;

  // Reads the rest of the chunk, at most 999 bytes, as a zero-terminated
  // text, then leaves the chunk. Nothing happens when closed.
  void ReadString(C_string& out);
  C_string ReadString() {
    C_string s;
    ReadString(s);
    return s;
  }

  // A u32 when a chunk is entered and at least 4 of its bytes are left (0
  // otherwise), then leaves the chunk.
  uint32_t ReadDword();

  // Goes to the innermost chunk's end, skipping what was not read, and leaves
  // it. False when closed or when no chunk is entered.
  bool LeaveChunk();

  // Writes n bytes at the position; only while open for writing.
  bool Write(const void* data, uint32_t n);
  bool Write(const std::vector<uint8_t>& bytes) {
    return Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  // The archive handle, -1 when not open.
  int32_t GetHandle() const { return open_ ? handle_ : -1; }
  bool IsOpen() const { return open_ != 0; }
  bool IsWriting() const { return open_ != 0 && write_mode_ != 0; }
  // The current file position, -1 when closed or unknown.
  int32_t Tell() const;
  // Size of the file opened for reading.
  uint32_t FileSize() const { return file_size_; }
  // Number of chunks entered.
  uint32_t Depth() const { return depth_; }

private:
  bool Push(uint32_t end);

  uint32_t* stack_ = nullptr;
  uint32_t depth_ = 0;
  uint32_t capacity_ = 0;
  uint8_t open_ = 0;
  uint8_t write_mode_ = 0;
  int32_t handle_ = -1;
  uint32_t file_size_ = 0;
};
