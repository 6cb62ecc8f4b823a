// The HUD's fonts ("font N { scale S; bold; suffix "xx" }": the atlas
// "maps/fontN.tga" and its metrics "tables/fontN.gmf", generated from our own
// glyph shapes) and language records ("langrecord "xx" { ... }":
// "tables/lang_xx.def").
#include <cstring>

#include "game/ui/hud/font_atlas.h"
#include "game/ui/hud/language_record.h"
#include "platform/texture_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

std::string Suffix(const C_args& a, const std::string& text) {
  // The size must stay below the field's size to leave room for the closing zero that
  // LanguageRecord copies along. An empty suffix passes both tests.
  if (text.size() >= S_language_record::kSuffixSize) a.Bad("takes a suffix of at most 15 letters");
  if (!text.empty() && !IsPlainName(text)) a.Bad("takes a suffix of letters, digits, '_' or '-'");
  return text;
}

// No return is needed at the end, since Bad does not come back.
uint8_t Accent(const C_args& a, const std::string& word) {
  if (word == "acute") return kGlyphAcute;
  if (word == "caron") return kGlyphCaron;
  if (word == "ring") return kGlyphRing;
  a.Bad("knows no accent \"" + word + "\" (acute, caron, ring)");
}

uint8_t OneCharacter(const C_args& a, size_t i) {
  const std::string& text = a.Text(i);
  // One character means one byte: an accented letter in UTF-8 takes two and is refused. The cast
  // below keeps bytes over 127 from turning negative.
  if (text.size() != 1) a.Bad("takes one character in quotes");
  return static_cast<uint8_t>(text[0]);
}

}  // namespace

void C_data_set::Font(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const int number = static_cast<int>(a.Whole(0, 0, 3));
  S_font_style style;
  std::string suffix;
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    if (s.key == "scale") {
      sa.Expect(1, 1);
      style.scale = static_cast<uint32_t>(sa.Whole(0, 1, 8));
    } else if (s.key == "bold") {
      sa.Expect(0, 0);
      style.bold = true;
    } else if (s.key == "suffix") {
      sa.Expect(1, 1);
      suffix = Suffix(sa, sa.Text(0));
    } else {
      sa.Bad("is not a statement of a font (scale, bold, suffix)");
    }
  }
  // Made after the loop, because scale and bold may come in either order and both shape the
  // result. The picture and the metrics below come from this one font and share number and suffix,
  // so they stay a pair.
  const S_generated_font font = MakeFont(style);
  AddFile("maps/" + FontTextureName(number, suffix.c_str()),
          WriteTga32(font.width, font.height, font.argb), Where(src, n));
  AddFile(GameName(FontMetricsName(number, suffix.c_str())), SerializeFontMetrics(font.metrics),
          Where(src, n));
}

void C_data_set::LanguageRecord(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& letters = a.Text(0);
  if (letters.size() != 2 || !IsPlainName(letters)) a.Bad("needs a two-letter language code");
  S_language_record record;
  // The code: the letters, first letter first in the file.
  record.code = static_cast<uint16_t>(static_cast<uint8_t>(letters[0]) |
                                      static_cast<uint8_t>(letters[1]) << 8);
  // Starts with every character standing for itself; glyph and compose then replace single
  // entries, and the last statement for a character wins.
  for (int c = 0; c < 256; ++c) record.char_table[c] = static_cast<uint16_t>(c);
  for (const S_y3d_node& s : n.children) {
    C_args sa(src, s);
    if (s.key == "nocode") {
      sa.Expect(0, 0);
      // Clears the code inside the record only; the file name below is still built from the
      // letters.
      record.code = 0;
    } else if (s.key == "suffix") {
      sa.Expect(1, 1);
      const std::string suffix = Suffix(sa, sa.Text(0));
      // Copies the closing zero too; Suffix has already made sure that it fits.
      std::memcpy(record.font_suffix, suffix.c_str(), suffix.size() + 1);
    } else if (s.key == "glyph") {
      sa.Expect(2, 2);
      // The range 0 to 255 is also the bound of the table, so the index cannot leave it.
      record.char_table[sa.Whole(0, 0, 255)] = OneCharacter(sa, 1);
    } else if (s.key == "compose") {
      sa.Expect(3, 4);
      // The optional fourth value can be nothing but the word "raised", so its presence alone sets
      // the flag.
      const bool raised = sa.Count() == 4;
      if (raised && sa.Word(3) != "raised") sa.Bad("ends with the word raised or nothing");
      record.char_table[sa.Whole(0, 0, 255)] =
          ComposedGlyph(OneCharacter(sa, 1), Accent(sa, sa.Word(2)), raised);
    } else {
      sa.Bad("is not a statement of a language record (nocode, suffix, glyph, compose)");
    }
  }
  // The file name wants the letters in the opposite byte order from the record: for "en" the
  // record holds 0x6E65 and the name is made from 0x656E. Swapping either one changes what is
  // written.
  const uint16_t code = static_cast<uint16_t>(static_cast<uint8_t>(letters[0]) << 8 |
                                              static_cast<uint8_t>(letters[1]));
  AddFile(GameName(LanguageRecordFileName(code)), SerializeLanguageRecord(record), Where(src, n));
}

}  // namespace sample_data
