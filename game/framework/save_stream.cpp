/*
 * Moves payload between memory and a file through one running scrambler state, after a header that
 * stays in the clear. Opening resets the state; each Write or Read then carries it forward, so
 * pieces must be read in the order they were written. SetFormat has to come before OpenWrite,
 * which copies the magic into the header at once. A failed write is only remembered, and Close
 * then discards the new file.
 */
#include "game/framework/save_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// The scrambler's seeds: every profile and save game depends on them.
constexpr uint32_t kSeedA = 0x4B61A7E5;
constexpr uint32_t kSeedB = 0x1D3C5B79;

uint32_t LoadWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreWord(uint8_t* p, uint32_t w) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
}

}  // namespace

void C_save_stream::Scrambler::Reset() {
  a = kSeedA;
  b = kSeedB;
}

// Each word is XORed with a, then the plain word feeds b, and b feeds a. With a = 1 and b = 2, the
// word 5 is stored as 4 and leaves b = 7, a = 8.
void C_save_stream::Scrambler::Scramble(uint8_t* data, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint32_t w = LoadWord(data + i);
    StoreWord(data + i, w ^ a);
    b += w;
    a += b;
  }
}

void C_save_stream::Scrambler::Unscramble(uint8_t* data, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) {
    // The plain word must be recovered before a changes, since it drives the state exactly as in
    // Scramble: 4 with a = 1 gives back 5, then b = 7 and a = 8.
    uint32_t w = LoadWord(data + i) ^ a;
    StoreWord(data + i, w);
    b += w;
    a += b;
  }
}

C_save_stream::C_save_stream() { state_.Reset(); }

C_save_stream::~C_save_stream() { Close(); }

bool C_save_stream::OpenWrite(std::string_view path) {
  Close();
  state_.Reset();
  file_ = GetPlainFiles().Open(path, FileMode::kReplace);
  if (!file_.IsOpen()) return false;
  writing_ = true;
  write_failed_ = false;
  remaining_ = 0;
  std::memset(header_, 0, sizeof header_);
  StoreWord(header_ + 0, magic_);
  StoreWord(header_ + 4, 0);
  StoreWord(header_ + 8, 1);
  header_complete_ = true;
  // A short header write does not fail the open; it shows up when Close returns false.
  if (file_.Write(header_, sizeof header_) != sizeof header_) write_failed_ = true;
  return true;
}

bool C_save_stream::OpenRead(std::string_view path) {
  Close();
  state_.Reset();
  file_ = GetPlainFiles().Open(path, FileMode::kRead);
  if (!file_.IsOpen()) return false;
  writing_ = false;
  remaining_ = 0;
  // The size is taken before the header is read, so a 100-byte file leaves 76 payload bytes in
  // remaining_. If the seek fails, the count stays 0 and ReadBlob returns nothing.
  if (file_.Seek(0, SeekFrom::kEnd)) {
    int64_t size = file_.Tell();
    if (size > 0) remaining_ = static_cast<uint64_t>(size);
  }
  file_.Seek(0, SeekFrom::kStart);
  std::memset(header_, 0, sizeof header_);
  size_t got = file_.Read(header_, sizeof header_);
  header_complete_ = got == sizeof header_;
  remaining_ = remaining_ > got ? remaining_ - got : 0;
  return true;
}

size_t C_save_stream::Write(const void* data, size_t n) {
  if (!file_.IsOpen() || !writing_ || n == 0) return 0;
  // Scramble a copy in slices so that large blobs need no second whole buffer.
  const uint8_t* src = static_cast<const uint8_t*>(data);
  // The slice size must stay a multiple of 4, or bytes in the middle of a large piece would go out
  // unscrambled and Read would lose step.
  uint8_t slice[4096];
  size_t done = 0;
  while (done < n) {
    size_t len = std::min(sizeof slice, n - done);
    // Slices end on word boundaries except the last, so the words match a
    // single scramble of the whole piece.
    std::memcpy(slice, src + done, len);
    state_.Scramble(slice, len);
    size_t w = file_.Write(slice, len);
    done += w;
    // The state has already moved past the whole slice, so the file cannot be continued after a
    // short write.
    if (w != len) {
      write_failed_ = true;
      break;
    }
  }
  return done;
}

size_t C_save_stream::Read(void* buffer, size_t n) {
  if (!file_.IsOpen() || writing_ || n == 0) return 0;
  size_t got = file_.Read(buffer, n);
  remaining_ = remaining_ > got ? remaining_ - got : 0;
  state_.Unscramble(static_cast<uint8_t*>(buffer), got);
  return got;
}

std::vector<uint8_t> C_save_stream::ReadBlob(size_t n) {
  std::vector<uint8_t> blob;
  if (n == 0 || !file_.IsOpen() || writing_) return blob;
  // Capping at remaining_ keeps a damaged length from forcing a huge allocation: asking for
  // 1000000 bytes with 76 left allocates 76. The second resize trims to what was really read.
  blob.resize(static_cast<size_t>(std::min<uint64_t>(n, remaining_)));
  blob.resize(Read(blob.data(), blob.size()));
  return blob;
}

bool C_save_stream::Close() {
  if (!file_.IsOpen()) return false;
  bool ok = true;
  if (writing_ && write_failed_) {
    file_.Discard();
    ok = false;
  } else {
    ok = file_.Close();
  }
  writing_ = false;
  write_failed_ = false;
  remaining_ = 0;
  return ok;
}

void C_save_stream::Discard() {
  file_.Discard();
  writing_ = false;
  write_failed_ = false;
  remaining_ = 0;
}
