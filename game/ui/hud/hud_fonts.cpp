// C_hud's life, its textures, the four fonts and the two language records.
#include <climits>
#include <cstring>

#include "game/framework/data_files.h"
#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"

C_hud g_hud;

namespace {

// Two letters in one word, the first in the high byte: 0x63 and 0x7A give 0x637A.
constexpr uint16_t kCzechCode = static_cast<uint16_t>('c' << 8 | 'z');
// Textures load flags, passed to the engine unchanged.
constexpr uint32_t kFontTextureFlags = 2;
constexpr uint32_t kDashboardFlags = 8;
// Larger font and language files are read only to be refused as damaged.
constexpr uint32_t kMaxHudFileSize = 1u << 16;

// Clears the caller's handle, so a second call, or one on an empty handle, does nothing.
void ReleaseTexture(Y3D_texture*& texture) {
  if (texture) texture->Release();
  texture = nullptr;
}

// A texture that fails to load leaves its handle empty; nothing is reported.
bool LoadTexture(const char* name, const char* alpha, uint32_t flags, Y3D_texture*& out) {
  // The old texture goes first, so a failed reload leaves an empty handle and not the former
  // picture.
  ReleaseTexture(out);
  if (!g_ygraph || g_ygraph->LoadTexture(name, alpha, flags, &out) < 0) out = nullptr;
  return out != nullptr;
}

// The record from its file; the record stays as it was unless the file is
// read whole and sound. Says how it went, for the log.
const char* ReadLanguageRecord(const std::string& name, S_language_record& record) {
  std::vector<uint8_t> bytes;
  if (!ReadDataFile(name.c_str(), bytes, kMaxHudFileSize)) return "cannot be read";
  if (!ParseLanguageRecord(bytes, record)) return "is damaged (the record stays)";
  return "read";
}

}  // namespace

// Before the program's main routine runs the text database is not there to
// ask: the map-unavailable text is taken by Reset.
C_hud::C_hud() { ResetValues(); }

void C_hud::Reset() {
  ResetValues();
  map_unavailable_text = g_text_db.GetText(95);
}

// Shared by the constructor and Reset, so it must not use anything that is not ready before main.
// Textures, fonts and language records are not touched.
void C_hud::ResetValues() {
  show_flags = 0;
  show_stack.clear();
  car_display.gear = car_display.gear_target = 0;
  car_display.automatic = 0;
  for (S_hud_needle& n : car_display.needles) n.value = 0;
  car_display.odometer_set = 0;
  car_display.blink_s = 0;
  SetHealth(100);
  SetAmmo(16, 30);
  status.crosshair_spread = 1.0f;
  for (int n = 0; n < 4; ++n) {
    status.wingman_state[n] = 0;
    status.wingman_health[n] = 100;
  }
  SetCompassTarget(nullptr);
  status.action_progress = 0.5f;
  hud_texts.console_start = hud_texts.console_count = 0;
  const S_local_time now = GetLocalTime();
  // The clock starts out with the local time of day.
  SetTimer(now.hour, now.minute, now.second);
  SetTimerInterval(130);
  SetCinemaBars(0.5f);
  for (S_screen_vertex& v : clock.pie) v = {};
  car_display.shown_car = nullptr;
  ClearMapMarks();
  marks.radar_scale = 0.9f;
  race.light_blend[0] = race.light_blend[1] = 0;
  // Ending each text at its first character is enough to empty it.
  for (char* t : race.texts) t[0] = 0;
  play_time_ms = 0;
  fades.overlay_alpha = 0;
  SetOverlayPicture(nullptr, false, false);
  police.symbol = 0;
  police.colour = 0xFFFFFFFFu;
  map_enabled = 0;
  cinema_mode = 0;
  ClearTimedTexts();
  SetScore(INT_MAX);
}

// LoadLanguage has to run first, because the fonts take their file suffix and character table from
// current_language. The text database must be ready too, since Reset at the end asks it for a
// text.
void C_hud::LoadResources() {
  ReleaseTexture(textures.map);
  struct S_load {
    const char* name;
    const char* alpha;
    uint32_t flags;
    // A pointer to member, so that the static table can name the slot and the loop below can apply
    // it to textures.
    Y3D_texture* S_hud_textures::*slot;
  };
  static const S_load kLoads[] = {
      {"logoplay.bmp", nullptr, 0, &S_hud_textures::logo},
      {"2sight.bmp", "2sight+.bmp", 1028, &S_hud_textures::sight},
      {"racestart.bmp", nullptr, 2, &S_hud_textures::race_start},
      {"racewrong.bmp", nullptr, 0, &S_hud_textures::race_wrong},
      {"2blood.bmp", "2blood+.bmp", 4, &S_hud_textures::blood},
      {"1int.tga", nullptr, 8, &S_hud_textures::interface},
      {"1numbers.tga", nullptr, 2, &S_hud_textures::numbers},
      {"0textura.tga", nullptr, 2, &S_hud_textures::textura},
      {"radarclp.bmp", nullptr, 8, &S_hud_textures::radar_clip},
      {"2intbenal.tga", nullptr, 8, &S_hud_textures::benal},
  };
  int loaded = 0;
  for (const S_load& l : kLoads) loaded += LoadTexture(l.name, l.alpha, l.flags, textures.*l.slot);
  // Dropped and not loaded again here: which dial is right depends on the mission and the profile,
  // and LoadDashboardTextures chooses it.
  ReleaseTexture(textures.dial);
  ReleaseTexture(textures.dial_companion);
  int fonts_loaded = 0;
  for (int font = 0; font < kHudFontCount; ++font) {
    LoadFonts(false, font);
    fonts_loaded += fonts[font].texture != nullptr;
  }
  dbgPrintf("C_hud::LoadResources: %d of %d fonts, %d of %d textures", fonts_loaded, kHudFontCount,
            loaded, static_cast<int>(std::size(kLoads)));
  Reset();
}

// Texture, metrics and character table are taken one by one, and a failure in one does not stop
// the others. A missing texture leaves the font without one, while missing or damaged metrics
// leave the former ones in place.
void C_hud::LoadFonts(bool use_czech, int font) {
  if (font < 0 || font >= kHudFontCount) return;
  S_hud_font& f = fonts[font];
  const S_language_record& record = use_czech ? czech_language : current_language;
  LoadTexture(FontTextureName(font, record.font_suffix).c_str(), nullptr, kFontTextureFlags,
              f.texture);
  const std::string gmf = FontMetricsName(font, record.font_suffix);
  std::vector<uint8_t> bytes;
  // An unreadable file passes without a message; one that was read but refused is reported.
  if (ReadDataFile(gmf.c_str(), bytes, kMaxHudFileSize) && !ParseFontMetrics(bytes, f.metrics))
    dbgError("C_hud::LoadFonts: %s is damaged (%zu bytes); font %d keeps its metrics", gmf.c_str(),
             bytes.size(), font);
  // Copied even when both files failed. The size is that of the font's table, so the record's
  // table must be at least as large.
  std::memcpy(f.char_table, record.char_table, sizeof f.char_table);
}

// The code is kept even if its record cannot be read. Fonts already loaded do not change: each
// holds its own copy of the character table, so LoadFonts must follow. For the code 'cz' both
// records come from the same file.
void C_hud::LoadLanguage(uint16_t code) {
  language_code = code;
  const std::string name = LanguageRecordFileName(code);
  const std::string czech = LanguageRecordFileName(kCzechCode);
  const char* current = ReadLanguageRecord(name, current_language);
  const char* czech_said = ReadLanguageRecord(czech, czech_language);
  dbgPrintf("C_hud::LoadLanguage: %s %s, %s %s", name.c_str(), current, czech.c_str(), czech_said);
}

// Night and miles per hour together choose one of four dials; the companion depends on the night
// alone. Without a mission the day pictures are used. The choice is made once per call, so a
// changed setting shows after the next call.
void C_hud::LoadDashboardTextures() {
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  const bool night = mission && mission->night_mission;
  const bool mph = g_profile.Options().switches[0] != 0;
  const char* dial =
      night ? (mph ? "2intnocmph.tga" : "2intnoc.tga") : (mph ? "2intmph.tga" : "2int.tga");
  LoadTexture(dial, nullptr, kDashboardFlags, textures.dial);
  LoadTexture(night ? "2intauton.tga" : "2intauto.tga", nullptr, kDashboardFlags,
              textures.dial_companion);
}

void C_hud::GameDone() {
  // Logged before the statistics are cleared below, and skipped when nothing was noted as drawn.
  if (draw_stats.shown != 0 || draw_stats.timed_texts)
    dbgPrintf("C_hud::GameDone: %u frames drawn with %s", draw_stats.frames,
              DrawnElements().c_str());
  draw_stats = {};
  ReleaseTexture(textures.map);
  // The target's frame belongs to the mission's scene.
  SetCompassTarget(nullptr);
  ClearMapMarks();
  ResetRaceLists();
  SetRaceStart(-1);
  SetScore(INT_MAX);
  SetTimerInterval(0);
  ClearTimedTexts();
}

// Lists the texture slots by hand, so a slot added to S_hud_textures must be added here or its
// texture is not released. A second call does nothing, as the handles are empty by then; font
// metrics and character tables stay.
void C_hud::FreeResources() {
  for (Y3D_texture** t : {&textures.logo, &textures.sight, &textures.race_start,
                          &textures.race_wrong, &textures.blood, &textures.interface,
                          &textures.numbers, &textures.textura, &textures.radar_clip,
                          &textures.benal, &textures.dial, &textures.dial_companion, &textures.map})
    ReleaseTexture(*t);
  for (S_hud_font& f : fonts) ReleaseTexture(f.texture);
}
