// The texts the player sees, fetched by numeric id from the language's text
// database "tables\textdb_xx.def".
//
// File (little-endian): u32 entry count n, u32 unused, n entries {u32 id, u32
// offset} sorted by id, then the zero-terminated texts; offsets count from the
// start of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class C_text_db {
public:
  // Reads the file whole and replaces the texts. False for no name, a file
  // that cannot be read, or a corrupt one (count or offsets outside the file);
  // the old texts then stay.
  bool Load(const char* file_name);
  // The in-memory half of Load.
  bool Parse(std::span<const uint8_t> bytes);

  // The text of the id, or " " when it is missing. Texts stay valid until the
  // database is loaded again or freed.
  const char* GetText(uint32_t id) const;
  // The text of the id, or null when it is missing.
  const char* FindText(uint32_t id) const;

  void Free();
  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }

private:
  struct Entry {
    uint32_t id;
    const char* text;
  };

  std::unique_ptr<char[]> block_;  // the file and one zero byte
  std::vector<Entry> entries_;
};

extern C_text_db g_text_db;

// The letters of a language code: first letter in the high byte, e.g. 0x656E "en".
constexpr uint16_t MakeLanguageCode(char first, char second) {
  return static_cast<uint16_t>((static_cast<uint8_t>(first) << 8) | static_cast<uint8_t>(second));
}

// "tables\textdb_xx.def" for a code.
void TextDbFileName(uint16_t code, char (&out)[21]);
