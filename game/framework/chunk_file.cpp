/*
 * Walks a file of nested chunks, each with a 6-byte header: a 16-bit id and a 32-bit size that
 * includes the header. ReadChunk pushes the chunk's end offset on a stack, Read refuses to pass
 * the top entry, and LeaveChunk pops it and seeks there, which skips whatever was not read. Each
 * successful ReadChunk needs one matching leave; ReadString and ReadDword do that themselves. A
 * file opened for writing takes plain bytes through Write and refuses the reading calls.
 */
#include "game/framework/chunk_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/bytes.h"
#include "platform/vorpak.h"

namespace {
constexpr uint32_t kHeaderSize = 6;
// Longer strings are cut to this length; leaving the chunk skips the rest.
constexpr uint32_t kMaxString = 999;
}  // namespace

C_chunk_alloc g_chunk_alloc;

// The words are not initialised. Null means n was 0 or no memory was had.
uint32_t* C_chunk_alloc::Alloc(uint32_t n) {
  if (n == 0) return nullptr;
  // Only where size_t is narrow can n words overflow it.
  if constexpr (SIZE_MAX / sizeof(uint32_t) < UINT32_MAX)
    if (n > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  return static_cast<uint32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(uint32_t)));
}

void C_chunk_alloc::Free(uint32_t* words) { std::free(words); }

C_chunk_file::C_chunk_file() { InitStack(); }

C_chunk_file::~C_chunk_file() {
  if (open_) Close();
  g_chunk_alloc.Free(stack_);
  stack_ = nullptr;
}

// Only the depth is reset; the memory stays for the next file and is freed in the destructor.
void C_chunk_file::InitStack() { depth_ = 0; }

// Capacity grows 1, 2, 4, 8 and so on. The old stack is replaced only once the new one is filled,
// so a failed allocation leaves the open chunks intact.
bool C_chunk_file::Push(uint32_t end) {
  if (depth_ == capacity_) {
    if (capacity_ > UINT32_MAX / 2) return false;
    uint32_t grown = capacity_ ? capacity_ * 2 : 1;
    uint32_t* words = g_chunk_alloc.Alloc(grown);
    if (!words) return false;
    for (uint32_t i = 0; i < depth_; ++i) words[i] = stack_[i];
    g_chunk_alloc.Free(stack_);
    stack_ = words;
    capacity_ = grown;
  }
  stack_[depth_++] = end;
  return true;
}

bool C_chunk_file::Open(const char* name, bool write) {
  if (open_ || !name) return false;
  int32_t h = write ? dtaOpenWrite(name, 0) : dtaOpen(name, 0);
  if (h == -1) return false;
  uint32_t size = 0;
  if (!write) {
    // The seek to the end yields the size. If it fails the size is 0, and Read then refuses any
    // bytes.
    int32_t end = dtaSeek(h, 0, 2);
    size = end > 0 ? static_cast<uint32_t>(end) : 0;
  }
  dtaSeek(h, 0, 0);
  handle_ = h;
  file_size_ = size;
  write_mode_ = write ? 1 : 0;
  open_ = 1;
  InitStack();
  return true;
}

bool C_chunk_file::Close() {
  if (!open_) return false;
  dtaClose(handle_);
  handle_ = -1;
  open_ = 0;
  write_mode_ = 0;
  file_size_ = 0;
  InitStack();
  return true;
}

int32_t C_chunk_file::Tell() const {
  if (!open_) return -1;
  return dtaSeek(handle_, 0, 1);
}

// A chunk at offset 100 with size 20 has its contents from 106 and pushes 120 as its end. On
// failure id is left alone, and a failed header read returns to the start offset.
bool C_chunk_file::ReadChunk(uint16_t& id) {
  if (!open_ || write_mode_) return false;
  int32_t start = Tell();
  if (start < 0) return false;
  uint8_t header[kHeaderSize];
  int32_t got = dtaRead(handle_, header, kHeaderSize);
  ByteReader r(header, got > 0 ? static_cast<size_t>(got) : 0);
  uint16_t chunk_id = r.U16();
  uint32_t size = r.U32();
  // A size below the header would put the chunk's end before its contents
  // and send the reader's loop backwards; such a chunk ends the walk like the
  // end of the file does.
  uint64_t end = static_cast<uint64_t>(start) + size;
  // Push stands last, so nothing is stacked for a rejected header. The INT32_MAX limit is there
  // because offsets are passed to dtaSeek as int32_t.
  if (!r.Ok() || size < kHeaderSize || end > static_cast<uint64_t>(INT32_MAX) ||
      !Push(static_cast<uint32_t>(end))) {
    dtaSeek(handle_, start, 0);
    return false;
  }
  id = chunk_id;
  return true;
}

// Counts to the end of the innermost chunk, or of the file outside any chunk. Negative when the
// position is already past that end.
int32_t C_chunk_file::BytesLeft() const {
  if (!open_ || write_mode_) return 0;
  int32_t pos = Tell();
  if (pos < 0) return 0;
  int64_t end = depth_ ? stack_[depth_ - 1] : file_size_;
  int64_t left = end - pos;
  if (left > INT32_MAX) return INT32_MAX;
  if (left < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(left);
}

// Gives all the bytes it asked for or an empty vector, and stays in the chunk.
std::vector<uint8_t> C_chunk_file::ReadUpTo(uint32_t max_bytes) {
  const int32_t left = BytesLeft();
  std::vector<uint8_t> bytes(left > 0 ? std::min(static_cast<uint32_t>(left), max_bytes) : 0);
  if (!bytes.empty() && !Read(bytes.data(), static_cast<uint32_t>(bytes.size()))) bytes.clear();
  return bytes;
}

bool C_chunk_file::Read(void* buffer, uint32_t n) {
  if (!open_ || write_mode_) return false;
  int32_t pos = Tell();
  if (pos < 0) return false;
  if (depth_) {
    int64_t allowed = static_cast<int64_t>(stack_[depth_ - 1]) - pos;
    if (allowed < 0) allowed = 0;
    if (n > allowed) return false;
  }
  // Past the file's end nothing is read either, so a refused read never
  // leaves half a value behind.
  if (static_cast<int64_t>(n) > static_cast<int64_t>(file_size_) - pos) return false;
  if (n == 0) return true;
  return dtaRead(handle_, buffer, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
}

// Takes the rest of the chunk as text, up to the first zero byte, and leaves the chunk. A failed
// read gives an empty string; a file not open for reading leaves out untouched.
void C_chunk_file::ReadString(C_string& out) {
  if (!open_ || write_mode_) return;
  char buf[kMaxString + 1];
  int32_t left = BytesLeft();
  uint32_t n = left > 0 ? static_cast<uint32_t>(left) : 0;
  if (n > kMaxString) n = kMaxString;
  if (!Read(buf, n)) n = 0;
  buf[n] = 0;
  out = buf;
  LeaveChunk();
}

// Leaves the chunk even when it holds fewer than 4 bytes and the result is 0, so the walk goes on
// at the next chunk.
uint32_t C_chunk_file::ReadDword() {
  uint32_t value = 0;
  uint8_t b[4];
  if (depth_ && BytesLeft() >= 4 && Read(b, 4)) value = ByteReader(b, 4).U32();
  LeaveChunk();
  return value;
}

bool C_chunk_file::LeaveChunk() {
  if (!open_ || write_mode_ || depth_ == 0) return false;
  uint32_t end = stack_[--depth_];
  // A chunk claiming more than the file holds ends at the file's end.
  dtaSeek(handle_, static_cast<int32_t>(end < file_size_ ? end : file_size_), 0);
  return true;
}

// Writes no header; callers must write chunk ids and sizes as data. Null data is accepted only
// with n = 0.
bool C_chunk_file::Write(const void* data, uint32_t n) {
  if (!open_ || !write_mode_ || (n && !data) || n > static_cast<uint32_t>(INT32_MAX)) return false;
  if (n == 0) return true;
  return dtaWrite(handle_, data, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
}
