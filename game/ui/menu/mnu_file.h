// The menu definition files ("tables\menu\<name>.mnu", docs/mnu-format.md):
// a 16-byte header and a flat list of 32-byte records, one per control, that
// C_menu_screen::LoadMnu turns into a tree. Parse and Serialize sit side by
// side; the readable form that tools compile is in mnu_text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A kind's tag: the four characters with the first in the most significant
// byte ("comp" is 0x636F6D70; the file holds 70 6D 6F 63).
constexpr uint32_t MenuTag(const char (&four)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(four[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(four[3]));
}
// "upup" ends the current container; it is a marker, never a control of a file.
inline constexpr uint32_t kMenuTagUpup = MenuTag("upup");
inline constexpr uint32_t kMenuTagComp = MenuTag("comp");

// The tag as its four characters.
std::string MenuTagText(uint32_t tag);

// One control of a .mnu file (32 bytes).
struct S_mnu_record {
  int32_t id = 0;       // 0: the control's id and command id
  uint32_t tag = 0;     // 4: the kind
  float x = 0, y = 0;   // 8, 12: menu units (800 x 600), relative to the parent
  float width = 0;      // 16
  float height = 0;     // 20
  int32_t text_id = 0;  // 24: text database id, 0 for none
  uint32_t flags = 0;   // 28: initial control flags (menu_control.h)

  bool operator==(const S_mnu_record&) const = default;
};

inline constexpr size_t kMnuHeaderSize = 16;
inline constexpr size_t kMnuRecordSize = 32;
// Larger files are refused as damaged; the game's menus are a few KiB.
inline constexpr uint32_t kMaxMnuFileSize = 1u << 20;

// The records of a whole file. False, with a reason, for a file shorter than
// its header, a record count beyond the bytes that follow (or the size limit),
// or a position or size that is not a finite number; out is then untouched.
// Header bytes 0..7 and 12..15 are not read; bytes after the records are ignored.
bool ParseMnu(std::span<const uint8_t> bytes, std::vector<S_mnu_record>& out,
              std::string* error = nullptr);
// The file of the records: "KVMNU" and a zero, version 1 (u16), the count,
// then the record size 32 (u32) where the reader skips.
std::vector<uint8_t> SerializeMnu(std::span<const S_mnu_record> records);
