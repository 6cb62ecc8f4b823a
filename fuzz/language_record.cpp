// Language records (tables\lang_xx.def) loaded through the archives by
// C_hud::LoadLanguage, as the current language and as the Czech one, then the
// four fonts loaded with each record's font suffix (a fixed font is held under
// the names the suffix makes) and text drawn through its character table. A
// record that is read writes back to the same bytes.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/ui/hud.h"
#include "game/ui/hud/font_atlas.h"
#include "game/ui/hud/language_record.h"

namespace {

constexpr uint16_t kEnglish = static_cast<uint16_t>('e' << 8 | 'n');
constexpr uint16_t kCzech = static_cast<uint16_t>('c' << 8 | 'z');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitScreen();
  static const std::vector<uint8_t> gmf = SerializeFontMetrics(MakeFont({}).metrics);
  static const std::string text = fuzz::EveryCharacter();
  const std::vector<uint8_t> def(data, data + size);

  S_language_record parsed;
  if (ParseLanguageRecord(def, parsed)) {
    if (SerializeLanguageRecord(parsed) != def) __builtin_trap();
    // The suffix becomes part of file names: a short run of safe characters.
    for (const char* c = parsed.font_suffix; *c; ++c)
      if (*c == '\\' || *c == '/' || *c == '.') __builtin_trap();
  }

  // The fonts of the suffix the record would give (none when it is refused).
  std::map<std::string, std::vector<uint8_t>> files = {{LanguageRecordFileName(kEnglish), def},
                                                       {LanguageRecordFileName(kCzech), def}};
  for (int font = 0; font < kHudFontCount; ++font) {
    files[FontMetricsName(font, "")] = gmf;
    files[FontMetricsName(font, parsed.font_suffix)] = gmf;
  }
  fuzz::MountFiles(files);

  g_hud = C_hud{};
  g_hud.LoadLanguage(kEnglish);
  for (bool czech : {false, true})
    for (int font = 0; font < kHudFontCount; ++font) {
      g_hud.LoadFonts(czech, font);
      g_hud.MeasureText(text.c_str(), 20.0f, font);
      g_hud.FindLineBreak(text.c_str(), 300.0f, 16.0f, font);
      g_hud.DrawText(text.c_str(), 10.0f, 20.0f, 300.0f, 16.0f, 0xFFFFFFFFu,
                     kTextUnderline | kTextShrinkFit, font);
    }
  g_hud.GetLanguageCode();
  g_hud.FreeResources();
  g_hud = C_hud{};
  return 0;
}
