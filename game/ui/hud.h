// C_hud: the on-screen interface, one object g_hud: the four fonts with which
// the menus and the HUD write (game/ui/hud/hud_fonts.cpp), text drawing
// (hud_text.cpp), the screen layout and wide-screen modes (hud_layout.cpp),
// and the HUD's texts, timers and marks. Positions are screen pixels; the
// layout's scale turns 800 x 600 units into them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/hud/font_metrics.h"
#include "game/ui/hud/language_record.h"
#include "platform/ygraph.h"

class C_actor;
class Y3D_frame;
class Y3D_texture;

// Bits of the shown-elements word.
enum : uint32_t {
  kHudTimer = 0x8,
  kHudPoliceBar = 0x10,
  kHudCompass = 0x80,
  kHudCarDamage = 0x10000,
  kHudPoliceSymbol = 0x4000000,
};

// 0 one screen, 1 two side by side (wider than 2 x high), 2 three (wider
// than 3 x high); set by C_hud::SetupLayout.
extern int32_t g_screen_mode;

// DrawText flags.
enum : uint32_t {
  kTextUnderline = 0x1,
  kTextCentre = 0x2,      // in x .. x + width
  kTextRight = 0x4,       // to x + width (not with kTextCentre)
  kTextIndent = 0x8,      // plain alignment only: x += size / 2
  kTextShrinkFit = 0x10,  // plain alignment only: squeezed into the width
};

inline constexpr int kHudFontCount = 4;
// One DrawText call draws at most this many glyph quads; the shared index
// table covers two more for the HUD's own quads.
inline constexpr int kMaxTextQuads = 100;
inline constexpr int kHudQuadIndexCount = 612;
// Quad k: vertices 4k, 4k+1, 4k+2, 4k+1, 4k+3, 4k+2 (top-left, top-right,
// bottom-left, bottom-right).
const uint16_t* HudQuadIndices();

struct S_hud_font {
  S_font_metrics metrics;
  Y3D_texture* texture = nullptr;
  // The character table of the record the font was loaded with, copied: a
  // language record read later does not change a loaded font.
  uint16_t char_table[256] = {};
};

// Textures of the HUD, each null while not loaded.
struct S_hud_textures {
  Y3D_texture* logo = nullptr;            // "logoplay.bmp"
  Y3D_texture* sight = nullptr;           // "2sight.bmp" + alpha
  Y3D_texture* race_start = nullptr;      // "racestart.bmp"
  Y3D_texture* race_wrong = nullptr;      // "racewrong.bmp"
  Y3D_texture* blood = nullptr;           // "2blood.bmp" + alpha
  Y3D_texture* interface = nullptr;       // "1int.tga": the atlas (cursor, icons)
  Y3D_texture* numbers = nullptr;         // "1numbers.tga": the digit strip
  Y3D_texture* textura = nullptr;         // "0textura.tga"
  Y3D_texture* radar_clip = nullptr;      // "radarclp.bmp"
  Y3D_texture* benal = nullptr;           // "2intbenal.tga"
  Y3D_texture* dial = nullptr;            // the dashboard dial ("2int.tga" family)
  Y3D_texture* dial_companion = nullptr;  // "2intauto.tga" family
  Y3D_texture* map = nullptr;             // "0mapar.bmp", loaded by the first map frame
};

struct S_hud_point {
  float x = 0, y = 0;
};

// A static dashboard quad: two triangles, six vertices.
struct S_hud_quad {
  S_screen_vertex v[6] = {};
};

// Where the HUD goes on the screen, computed once at start-up.
struct S_hud_layout {
  float width = 0, height = 0;                   // the whole screen, pixels
  float wrap_width = 0, wrap_height = 0;         // where HUD texts wrap
  float scale_x = 1, scale_y = 1;                // pixels per 800 x 600 unit
  float needle_scale_x = 1, needle_scale_y = 1;  // the same, as the needles read it
  float right = 0, bottom = 0;                   // the HUD area's right and bottom edges
  float offset_x = 0, offset_y = 0;              // its left edge (mode 2: the middle third); top 0
  S_hud_point speedometer, engine_dial, clock, crosshair;
  S_hud_quad speedometer_face, engine_face, gear_window, odometer[5], lamp, clock_face;
};

class C_hud {
public:
  C_hud();

  // ---- resources and languages (hud_fonts.cpp) ----
  // The start state of the HUD's values.
  void Reset();
  // The HUD textures and the four fonts (current record), then Reset.
  void LoadResources();
  // Font 0..3 from the Czech record (use_czech) or the current one: its
  // texture "font%d%s.tga" and metrics "tables\font%d%s.gmf" with the record's
  // suffix, and the record's character table. A .gmf that cannot be read
  // leaves the font's metrics as they were.
  void LoadFonts(bool use_czech, int font);
  // The current record from "tables\lang_xx.def" (code: first letter in the
  // high byte; 0 is "en"), then the Czech record from "tables\lang_cz.def";
  // a file that cannot be read leaves its record as it was.
  void LoadLanguage(uint16_t code);
  // The current record's code: the first letter in the low byte; 0 for none.
  uint16_t GetLanguageCode() const { return current_language.code; }
  // The dashboard dial and its companion for the mission's night flag and the
  // profile's miles-per-hour option.
  void LoadDashboardTextures();
  // Releases every texture of the HUD and its fonts.
  void FreeResources();
  // The end of a mission: the map texture goes, the score is hidden and the
  // countdown interval becomes 0.
  void GameDone();

  // ---- text drawing (hud_text.cpp) ----
  // Draws text (to its terminator, or up to end when end is not null) with
  // font 0..3 at size; returns the pen x after the last glyph drawn. At most
  // kMaxTextQuads glyph quads: the text stops at the glyph that no longer fits.
  float DrawText(const char* text, float x, float y, float width, float size, uint32_t colour,
                 uint32_t flags, int font, const char* end = nullptr);
  // Width of the text at glyph quad height `height` (accents not counted).
  float MeasureText(const char* text, float height, int font, const char* end = nullptr) const;
  // Where a line starting at text ends: at a '~', at the last blank before the
  // line grows wider than max_width (or the first character that does not fit
  // when there is no blank), at end or at the terminator. The caller resumes
  // one character after it.
  const char* FindLineBreak(const char* text, float max_width, float size, int font,
                            const char* end = nullptr) const;
  // Lines separated by '~', each size lower than the one before.
  void DrawTextLines(const char* text, float x, float y, float width, float size, uint32_t colour,
                     uint32_t flags, int font);
  // The menu mouse pointer, 15 x 15 pixels from the interface atlas.
  void DrawCursor(float x, float y);

  // ---- screen layout (hud_layout.cpp) ----
  void SetupLayout();
  // The camera's field of view (radians) for the screen mode; null or a
  // frame that is not a camera does nothing.
  void SetCameraFov(Y3D_frame* camera, float fov);
  void SetCinemaMode(bool on);
  bool InCinemaMode() const { return cinema_mode != 0; }

  // ---- HUD state and drawing (least forms until they are built) ----
  void AddIntroSubtitles(uint32_t first_id, uint32_t last_id);
  void AddMapMark(C_actor* actor, int32_t colour);
  void RemoveMapMark(C_actor* actor);
  void AddObjective(uint32_t text_id);
  void ClearObjectives();
  void AddSubtitle(uint32_t text_id);
  void ClearMessages();
  void Draw();
  void DrawMapScreen(int32_t dt_ms);
  void EnableMap(bool on) { map_enabled = on ? 1 : 0; }
  void FadeBars(bool in, int32_t ms);
  void FadeScreen(bool out, int32_t ms, uint32_t colour);
  bool GetFadeState() const { return faded_out != 0; }
  bool IsFadeDone() const { return true; }
  void GetTimerInterval(int32_t* out_seconds) const;
  void GetTimerStart(int32_t* minutes, int32_t* seconds, int32_t* mode) const;
  void HideElements(uint32_t bits) { show_flags &= ~bits; }
  void ShowElements(uint32_t bits) { show_flags |= bits; }
  bool IsShown(uint32_t bits) const { return (show_flags & bits) != 0; }
  void SetShowFlags(uint32_t word) { show_flags = word; }
  void PushShowFlags() { show_stack.push_back(show_flags); }
  // The saved word comes back (unchanged when none is saved); returns the word.
  uint32_t PopShowFlags();
  void MarkAllObjectives(int32_t state);
  void ResetAfterGunShop() { gun_shop_word = 0; }
  void ResetRaceLists();
  void SetAmmo(int32_t loaded, int32_t spare);
  void SetCinemaBars(float aspect);
  void SetCompassFrame(Y3D_frame* frame);
  void SetHandItem(float value);
  void SetHealth(int32_t percent);
  void SetPoliceProgress(float value);
  void SetPoliceSymbol(int32_t symbol, float opacity);
  void SetScore(int32_t value);
  void SetTimer(int32_t minutes, int32_t seconds, int32_t mode);
  void SetTimerInterval(int32_t seconds) { timer_interval_ms = seconds * 1000; }
  void SetWingmanHealth(int32_t slot, int32_t percent);
  void SetWingmanIndicator(int32_t slot, int32_t state);
  void ShowText(uint32_t text_id, uint32_t time_or_mode);

  S_hud_font fonts[kHudFontCount];
  S_hud_textures textures;
  S_hud_layout layout;
  S_language_record czech_language;    // "tables\lang_cz.def"
  S_language_record current_language;  // the language set last
  uint16_t language_code = 0;          // the code last given to LoadLanguage
  uint8_t cinema_mode = 0;

  uint32_t show_flags = 0;
  std::vector<uint32_t> show_stack;
  uint8_t map_enabled = 0;
  uint8_t faded_out = 0;
  uint32_t gun_shop_word = 0;
  int32_t timer_interval_ms = 0;
  int32_t timer_start[3] = {};
  int32_t score = 0;
  uint32_t play_time_ms = 0;  // playing time, added up frame by frame
};

extern C_hud g_hud;
