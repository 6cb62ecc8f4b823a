/*
 * Converts a language record between its file bytes and a struct, and builds the names of the
 * language and font files. ParseLanguageRecord fills a local record through Read and hands it over
 * only after its checks pass. Read and Write must take the fields in the same order, since the
 * bytes carry no tags.
 */
#include "game/ui/hud/language_record.h"

#include <cctype>
#include <cstring>

#include "platform/bytes.h"

void S_language_record::Read(ByteReader& in) {
  in.Read(head, sizeof head);
  code = in.U16();
  in.Read(unread6, sizeof unread6);
  in.Read(font_suffix, sizeof font_suffix);
  for (uint16_t& e : char_table) e = in.U16();
}

void S_language_record::Write(ByteWriter& out) const {
  out.Bytes(head, sizeof head);
  out.U16(code);
  out.Bytes(unread6, sizeof unread6);
  out.Bytes(font_suffix, sizeof font_suffix);
  for (uint16_t e : char_table) out.U16(e);
}

bool ParseLanguageRecord(std::span<const uint8_t> bytes, S_language_record& out) {
  if (bytes.size() != S_language_record::kSize) return false;
  ByteReader in(bytes);
  S_language_record r;
  r.Read(in);
  if (!in.Ok()) return false;
  const size_t length = strnlen(r.font_suffix, sizeof r.font_suffix);
  // No zero within the 16 bytes means the suffix has no end, and the name builders take it as a C
  // string.
  if (length == sizeof r.font_suffix) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(r.font_suffix[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  out = r;
  return true;
}

std::vector<uint8_t> SerializeLanguageRecord(const S_language_record& record) {
  ByteWriter out;
  record.Write(out);
  return out.Take();
}

std::string LanguageRecordFileName(uint16_t code) {
  if (code == 0) code = static_cast<uint16_t>('e' << 8 | 'n');
  std::string name = "tables\\lang_xx.def";
  // Positions 12 and 13 are the two x. A record's own code has its first letter in the low byte,
  // so its halves must be swapped before it is passed here.
  name[12] = static_cast<char>(code >> 8);
  name[13] = static_cast<char>(code & 0xff);
  return name;
}

std::string FontTextureName(int font, const char* suffix) {
  return "font" + std::to_string(font) + (suffix ? suffix : "") + ".tga";
}

std::string FontMetricsName(int font, const char* suffix) {
  return "tables\\font" + std::to_string(font) + (suffix ? suffix : "") + ".gmf";
}
