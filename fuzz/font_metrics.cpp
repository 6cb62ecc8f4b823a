// A HUD font's metrics (tables\fontN.gmf) loaded through the archives by
// C_hud::LoadFonts for each of the four fonts, with a character table that
// maps every byte to its own glyph and some to composed glyphs (accents);
// then text is measured, broken into lines and drawn with every alignment.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/ui/hud.h"
#include "game/ui/hud/font_atlas.h"
#include "game/ui/hud/language_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitScreen();
  std::vector<uint8_t> gmf(data, data + size);
  std::map<std::string, std::vector<uint8_t>> files;
  for (int font = 0; font < kHudFontCount; ++font) files[FontMetricsName(font, "")] = gmf;
  fuzz::MountFiles(files);

  g_hud = C_hud{};
  S_language_record& record = g_hud.current_language;
  for (int c = 0; c < 256; ++c) record.char_table[c] = static_cast<uint16_t>(c);
  record.char_table[0xE8] = ComposedGlyph('c', kGlyphCaron, false);
  record.char_table[0xC8] = ComposedGlyph('C', kGlyphCaron, true);
  record.char_table[0xE1] = ComposedGlyph(0, kGlyphAcute, false);
  record.char_table[0xFF] = 0xFFFF;
  static const std::string text = fuzz::EveryCharacter() + "~Lap 3/5 ~ ~~ end";
  for (int font = 0; font < kHudFontCount; ++font) {
    g_hud.LoadFonts(false, font);
    g_hud.MeasureText(text.c_str(), 20.0f, font);
    for (const char* at = text.c_str(); *at;) {
      const char* next = g_hud.FindLineBreak(at, 200.0f, 16.0f, font);
      if (!next || next < at) __builtin_trap();
      at = next == at ? at + 1 : next;
    }
    const uint32_t alignments[] = {0, kTextUnderline | kTextCentre, kTextRight,
                                   kTextIndent | kTextShrinkFit};
    for (uint32_t flags : alignments)
      g_hud.DrawTextLines(text.c_str(), 10.0f, 20.0f, 300.0f, 16.0f, 0xFFFFFFFFu, flags, font);
  }
  g_hud.FreeResources();
  g_hud = C_hud{};
  return 0;
}
