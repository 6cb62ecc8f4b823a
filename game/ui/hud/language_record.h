// A language record: the 568-byte file "tables\lang_xx.def" that gives the
// menus and the HUD their language code, the suffix of the font file names
// and the table from character bytes to glyphs (docs/hud-fonts.md). Bytes
// the game does not read are kept, so a written record holds what was read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

// A character-table entry above 255 composes two glyphs: the base glyph in the
// low byte, the accent glyph in bits 8..14, and bit 15 raises the accent.
inline constexpr uint16_t kComposedAccentShift = 8;
inline constexpr uint16_t kComposedAccentMask = 0x7f;
inline constexpr uint16_t kComposedRaised = 0x8000;

constexpr uint16_t ComposedGlyph(uint8_t base, uint8_t accent, bool raised) {
  return static_cast<uint16_t>(base | ((accent & kComposedAccentMask) << kComposedAccentShift) |
                               (raised ? kComposedRaised : 0));
}

struct S_language_record {
  uint8_t head[4] = {};  // 0: not read
  // 4: the two letters, first letter first in the file: read little-endian,
  // the first letter is the low byte. 0: no letters.
  uint16_t code = 0;
  uint8_t unread6[34] = {};       // 6: not read
  char font_suffix[16] = {};      // 40: zero-terminated, at most 15 characters
  uint16_t char_table[256] = {};  // 56: glyph entry by character byte

  static constexpr uint32_t kSize = 568;
  static constexpr uint32_t kSuffixSize = 16;
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
};

// The file whole: false (out untouched) unless it is exactly kSize bytes and
// its font suffix is terminated and made only of letters, digits, '_' and '-'
// (it becomes part of file names).
bool ParseLanguageRecord(std::span<const uint8_t> bytes, S_language_record& out);
std::vector<uint8_t> SerializeLanguageRecord(const S_language_record& record);

// "tables\lang_en.def" with the code's letters (first letter in the high
// byte, as SetLanguage takes it); code 0 gives "en".
std::string LanguageRecordFileName(uint16_t code);
// The file names of font n with a suffix: "font0cz.tga", "tables\font0cz.gmf".
std::string FontTextureName(int font, const char* suffix);
std::string FontMetricsName(int font, const char* suffix);
