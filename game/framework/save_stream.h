// The game's own files in "savegame" (profiles and save games): a 24-byte
// header in the clear, then a payload scrambled word by word.
//
// Each piece handed to Write or Read scrambles its whole 32-bit words; its 0
// to 3 trailing bytes pass unchanged and leave the state alone. The state runs
// on across the pieces of one open file, so a file reads back only with the
// piece lengths it was written with (pieces whose lengths are multiples of 4
// may be split or joined at word boundaries).
//
// Files are written through a temporary file that replaces the old one only
// when every write succeeded: Close reports whether that happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/plain_files.h"

inline constexpr uint32_t kProfileStreamMagic = 0x50726F66;
inline constexpr uint32_t kSaveGameStreamMagic = 0x53617647;
inline constexpr size_t kSaveStreamHeaderSize = 24;

class C_save_stream {
public:
  C_save_stream();
  ~C_save_stream();
  C_save_stream(const C_save_stream&) = delete;
  C_save_stream& operator=(const C_save_stream&) = delete;

  // The magic written into new files.
  void SetFormat(uint32_t magic) { magic_ = magic; }

  // Creates the file (replacing an old one at Close) and writes the header;
  // false when it cannot be created.
  bool OpenWrite(std::string_view path);
  // Opens an existing file and reads its header; true whenever the file
  // opened (the caller checks the payload's own magic and version).
  bool OpenRead(std::string_view path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Whether OpenRead got all 24 header bytes, and what they were.
  bool HeaderComplete() const { return header_complete_; }
  std::span<const uint8_t, kSaveStreamHeaderSize> Header() const { return header_; }
  // Payload bytes not yet read (0 for a file open for writing).
  uint64_t Remaining() const { return remaining_; }

  // Writes a scrambled copy; the caller's data stays as it is. Bytes written.
  size_t Write(const void* data, size_t n);
  size_t Write(std::span<const uint8_t> data) { return Write(data.data(), data.size()); }
  // Reads and unscrambles up to n bytes; fewer at the end of the file.
  size_t Read(void* buffer, size_t n);
  // The next n bytes, unscrambled. Never more than the file still holds: a
  // short result means the file ended (the caller checks the size).
  std::vector<uint8_t> ReadBlob(size_t n);

  // Closes the file. For a file open for writing, true only when every write
  // succeeded and the new file took the old one's place; otherwise the old
  // file stays as it was. False when nothing was open.
  bool Close();
  // Closes a file open for writing without replacing the old one.
  void Discard();

  // The scrambler on its own, for a piece of memory (tests, tools).
  struct Scrambler {
    uint32_t a;
    uint32_t b;
    void Reset();
    void Scramble(uint8_t* data, size_t n);    // for writing
    void Unscramble(uint8_t* data, size_t n);  // for reading
  };

private:
  Scrambler state_;
  uint32_t magic_ = 0;
  uint8_t header_[kSaveStreamHeaderSize] = {};
  bool header_complete_ = false;
  bool writing_ = false;
  bool write_failed_ = false;
  uint64_t remaining_ = 0;
  PlainFile file_;
};
