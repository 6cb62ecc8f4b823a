// The timed texts of the intro: a text of the text database read as a
// header ("delay,end ms,x %,y %,alignment") and lines split by '~', scheduled
// by its leading number, shown, aged and drawn frame by frame. Every line
// the HUD keeps points into the text, and every text leaves in the end.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/ui/hud/font_atlas.h"

namespace {

constexpr uint32_t kFirstId = 700;

void CheckLines(const char* text) {
  const size_t length = std::strlen(text);
  for (const S_timed_text& t : g_hud.hud_texts.timed) {
    if (t.start < text || t.start > text + length) __builtin_trap();
    if (t.end && (t.end < t.start || t.end > text + length)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitScreen();
  static const S_font_metrics metrics = MakeFont({}).metrics;
  // The text up to its first NUL; two entries, the second one shown at once.
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  if (!g_text_db.Parse(BuildTextDb({{kFirstId, text}, {kFirstId + 1, text}}))) return 0;

  g_hud = C_hud{};
  g_hud.fonts[0].metrics = metrics;
  for (int c = 0; c < 256; ++c) g_hud.fonts[0].char_table[c] = static_cast<uint16_t>(c);
  g_hud.SetupLayout();
  g_hud.AddIntroSubtitles(kFirstId, kFirstId);
  g_hud.ShowTimedText(kFirstId + 1, 16.0f);
  const char* stored = g_text_db.FindText(kFirstId + 1);
  const char* scheduled = g_text_db.FindText(kFirstId);
  // Half a minute of frames: texts come, age and go.
  for (int frame = 0; frame < 120; ++frame) {
    g_hud.Tick(250);
    for (const S_timed_text& t : g_hud.hud_texts.timed)
      if (!(t.start >= stored && t.start <= stored + text.size()) &&
          !(t.start >= scheduled && t.start <= scheduled + text.size()))
        __builtin_trap();
    g_hud.Draw(S_hud_view{});
  }
  // A header that is no number (nan, inf) counts as 0: no text is timed by it.
  g_hud.ClearTimedTexts();
  g_hud.ShowTimedText(kFirstId + 1, 0.0f);
  CheckLines(stored);
  for (const S_timed_text& t : g_hud.hud_texts.timed)
    if (!(t.remaining_s >= 0.0f) || !(t.x == t.x) || !(t.y == t.y)) __builtin_trap();
  g_hud = C_hud{};
  g_text_db.Free();
  return 0;
}
