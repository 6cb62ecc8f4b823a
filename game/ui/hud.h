// C_hud: the on-screen interface, one object g_hud: the four fonts with which
// the menus and the HUD write (game/ui/hud/hud_fonts.cpp), text drawing
// (hud_text.cpp), the screen layout and wide-screen modes (hud_layout.cpp),
// and the HUD's texts, timers and marks. Positions are screen pixels; the
// layout's scale turns 800 x 600 units into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/hud/font_metrics.h"
#include "game/ui/hud/language_record.h"
#include "platform/math3d.h"
#include "platform/ygraph.h"

class C_actor;
class C_car;
class Y3D_frame;
class Y3D_texture;
struct S_coll_volume;

// Bits of the shown-elements word.
enum : uint32_t {
  kHudMenuMode = 0x1,
  kHudDashboard = 0x2,
  kHudStatusPanel = 0x4,
  kHudTimer = 0x8,
  kHudPoliceBar = 0x10,
  kHudCrosshair = 0x20,
  kHudMessages = 0x40,
  kHudCompass = 0x80,
  kHudDashboardLamp = 0x100,
  kHudLevelIcon = 0x200,
  kHudHideMission = 0x800,
  kHudActionBar = 0x1000,
  kHudMapWindow = 0x2000,
  kHudCinemaBars = 0x4000,
  kHudScreenFade = 0x8000,
  kHudCarDamage = 0x10000,
  kHudSniperScope = 0x20000,
  kHudAirplaneDamage = 0x40000,
  kHudRadar = 0x80000,
  kHudRaceTexts = 0x100000,
  kHudStartLights = 0x200000,
  kHudCentreMessage = 0x400000,
  kHudWrongWay = 0x800000,
  kHudObjectives = 0x1000000,
  kHudBlood = 0x2000000,
  kHudPoliceSymbol = 0x4000000,
  kHudAmmo = 0x8000000,
  kHudWingman0 = 0x10000000,  // << n for wingman row n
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

// World x, z to the map picture "0mapar.bmp": u = x * kHudMapUScale +
// kHudMapUOrigin, v = -z * kHudMapVScale + kHudMapVOrigin (the data tool
// draws the picture of the city with the same numbers).
inline constexpr float kHudMapUScale = 0.00022986f, kHudMapUOrigin = 0.7346424f;
inline constexpr float kHudMapVScale = 0.00050728f, kHudMapVOrigin = 0.470246f;

// The odometer's digit column in the dial picture: its left and right
// edges (u), the digits 0..9 stacked 13 pixels apart upwards from row 130.
// It sits at the picture's right edge, beside the speedometer's face.
inline constexpr float kHudOdometerU0 = 244.0f / 256, kHudOdometerU1 = 1.0f;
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

// A needle or clock hand: its value and its two triangles.
struct S_hud_needle {
  float value = -1;
  S_screen_vertex v[6] = {};
};
enum { kNeedleSpeed, kNeedleEngine, kNeedleSmallGauge, kHandMinutes, kHandHours, kHandSeconds };

struct S_hud_clock {
  uint32_t hours = 0, minutes = 0, seconds = 0;
  uint32_t ms = 0;           // below one second
  int32_t remaining_ms = 0;  // the countdown; 0 or less: over
  float pie_end[2] = {};     // minute dial, seconds dial: end fractions of a turn
  S_hud_needle hands[3];     // minutes, hours, seconds
  static constexpr int kPieCapacity = 15;
  S_screen_vertex pie[kPieCapacity] = {};
  int pie_count = 0;
};

struct S_hud_car_display {
  S_hud_needle needles[3];  // speed, engine, small gauge
  float gear = 0, gear_target = 0;
  uint8_t automatic = 0;
  uint8_t low_level = 0;
  float blink_s = 0;
  float damage = 0;  // 0..1
  C_actor* shown_car = nullptr;
  float odometer_offset[5] = {};  // digit-strip offsets in pixels, lowest digit first
  uint8_t odometer_set = 0;
};

struct S_hud_status {
  int32_t health = 0;
  char health_text[16] = {};
  int32_t ammo_loaded = 0, ammo_spare = 0;
  char ammo_text[32] = {};
  float crosshair_spread = 1;
  float level_fade = 0;  // 0..255
  int32_t wingman_state[4] = {};
  int32_t wingman_health[4] = {};
  float action_progress = 0;
  float airplane_damage = 0;
  Y3D_frame* compass_target = nullptr;
};

struct S_hud_text_line {
  const char* start = nullptr;
  const char* end = nullptr;  // exclusive; null: to the terminator
  uint32_t delay_ms = 0;
  uint32_t remaining_ms = 0;
};
struct S_console_line {
  char text[64] = {};
  uint32_t colour = 0;
  float time_s = 0;
};
struct S_timed_text {
  float x = 0, y = 0, size = 0;
  const char* start = nullptr;
  const char* end = nullptr;
  float remaining_s = 0, age_s = 0;
};
struct S_timed_text_due {
  uint32_t text_id = 0;
  uint32_t delay_ms = 0;
};
struct S_hud_texts {
  std::vector<S_hud_text_line> messages, objectives;
  S_console_line console[5];
  int console_start = 0, console_count = 0;
  std::vector<S_timed_text> timed;
  std::vector<S_timed_text_due> schedule;
  char centre[128] = {};
  float centre_s = 0;
};

inline constexpr int kMaxBloodMarks = 10;
struct S_hud_blood {
  float timer_s[kMaxBloodMarks] = {};
  S_screen_vertex v[kMaxBloodMarks][6] = {};
  int count = 0;
};

struct S_hud_fade {
  uint32_t remaining_ms = 0, total_ms = 0;
  uint32_t colour = 0;
  uint8_t in = 0;  // bars: fading in; screen: fading to the colour
};
struct S_hud_fades {
  S_hud_fade bars, screen;
  S_screen_vertex bar_vertices[12] = {};  // two bars, two triangles each
  float overlay_alpha = 0;
  uint32_t overlay_tint = 0;
  std::string overlay_name;
  Y3D_texture* overlay = nullptr;
  uint8_t overlay_opaque = 0;
};

struct S_hud_mark {
  C_actor* actor = nullptr;
  uint32_t colour = 0;
};
// A train car's moving collision volume on the radar.
struct S_hud_train_mark {
  const S_coll_volume* volume = nullptr;
  uint32_t colour = 0;
};
struct S_hud_marks {
  std::vector<S_hud_mark> map;
  std::vector<S_hud_train_mark> trains;
  float radar_scale = 0.9f;  // pixels per metre
};

// A closed line strip of the radar (a circuit's edge): the nodes' positions
// and the strip's vertices, whose x and y the radar fills every frame.
struct S_hud_path {
  std::vector<S_vector> points;
  std::vector<S_screen_vertex> vertices;
};

struct S_hud_race {
  uint8_t light_state[2] = {255, 255};  // previous, current; 255: none
  float light_blend[2] = {};
  char texts[5][64] = {};
  S_hud_path path[2];
};

// The status panel's quads of one frame (icons, then numbers): four
// vertices a quad, drawn with the shared quad index table.
struct S_hud_panel_buffer {
  static constexpr int kMaxQuads = 32;
  S_screen_vertex v[4 * kMaxQuads] = {};
  int quads = 0;
};

// What the HUD draws from the camera: its world placement, the car its
// target sits in, and its mode's flags (0x8 hides the crosshair).
struct S_hud_view {
  bool has_camera = false;
  S_matrix camera = S_matrix::MakeIdentity();
  C_car* car = nullptr;
  uint32_t mode_flags = 0;
};

// What the HUD drew during the mission, told in the log at its end.
struct S_hud_draw_stats {
  uint32_t frames = 0;
  uint32_t shown = 0;  // bits of the elements drawn in at least one frame
  uint8_t timed_texts = 0;
};

// The talking-character display of a cut-scene (the recorder sets it).
struct S_hud_speaker {
  std::string picture;  // empty: none
  uint32_t flag = 0;
  float weight = 0.0f;  // 0 hides the display
  uint32_t value = 0;
};

struct S_hud_police {
  int32_t symbol = 0;  // 1..4
  uint32_t colour = 0;
  float progress = 0;
};

class C_hud {
public:
  C_hud();

  // ---- resources and languages (hud_fonts.cpp) ----
  // The start state of the HUD's values (the clock at the local time of day,
  // a countdown of 130 s, health 100, ammunition 16/30, nothing shown).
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

  // ---- text lists (hud_messages.cpp) ----
  // Subtitle: the wrapped lines for duration_ms (0: by the text's length; at
  // least 2000); a missing or one-character text does nothing.
  void AddSubtitle(uint32_t text_id, uint32_t duration_ms = 0, bool clear = false);
  // A recording's text: id 0 empties the list; duration 0 shows it until cleared.
  void ShowRecorderText(uint32_t text_id, uint32_t duration_ms);
  void ClearMessages() { hud_texts.messages.clear(); }
  // Returns the time the objective's lines are shown for.
  uint32_t AddObjective(uint32_t text_id);
  void ClearObjectives() { hud_texts.objectives.clear(); }
  void SetObjectivesTime(uint32_t ms);
  void AddConsoleText(const char* text, uint32_t colour);
  void ShowText(uint32_t text_id, uint32_t colour);
  void ClearConsoleTexts() { hud_texts.console_count = 0; }
  void AddIntroSubtitles(uint32_t first_id, uint32_t last_id);
  void ShowTimedText(uint32_t text_id, float start_ms);
  void AddCentredText(uint32_t text_id);
  void ClearTimedTexts();
  void ShowCenterMessage(const char* text, float seconds);
  // Ageing of every list by one frame.
  void TickTexts(uint32_t dt_ms);

  // ---- HUD state and per-frame update (hud_state.cpp) ----
  void Tick(uint32_t dt_ms);
  void HideElements(uint32_t bits) { show_flags &= ~bits; }
  void ShowElements(uint32_t bits) { show_flags |= bits; }
  bool IsShown(uint32_t bits) const { return (show_flags & bits) != 0; }
  void SetShowFlags(uint32_t word) { show_flags = word; }
  void PushShowFlags() { show_stack.push_back(show_flags); }
  // The saved word comes back (unchanged when none is saved); returns the word.
  uint32_t PopShowFlags();
  void SetHealth(int32_t value);
  void SetAmmo(int32_t loaded, int32_t spare);
  void SetCrosshairSpread(float spread) { status.crosshair_spread = spread; }
  void SetHandItem(float spread) { SetCrosshairSpread(spread); }
  void SetWingmanIndicator(uint32_t n, int32_t state);
  void SetWingmanHealth(uint32_t n, int32_t value);
  void SetActionProgress(float value) { status.action_progress = value; }
  void SetAirplaneDamage(float value) { status.airplane_damage = value; }
  void AddBloodMark(float x, float y, float size);
  // The HUD holds a reference to the target until another one replaces it,
  // the mission ends or the actor whose frame it lies on goes away.
  void SetCompassTarget(Y3D_frame* frame);
  void SetCompassFrame(Y3D_frame* frame) { SetCompassTarget(frame); }
  void SetPoliceSymbol(int32_t symbol, float opacity);
  void SetPoliceProgress(float value) { police.progress = value; }
  void SetScore(int32_t value);
  void EnableMap(bool on);
  void SetShownCar(C_actor* car) { car_display.shown_car = car; }
  void SetGearDisplay(int32_t position, bool automatic);
  void SetCarInstruments(float speed_mps, float engine_ratio, float small_gauge, float distance);
  void SetTimer(uint32_t hours, uint32_t minutes, uint32_t seconds);
  void GetTimer(int32_t* hours, int32_t* minutes, int32_t* seconds) const;
  // A negative interval (only from a save) is a countdown already over that
  // still reads back.
  void SetTimerInterval(int32_t seconds);
  void GetTimerInterval(int32_t* out_seconds) const;
  void SetCinemaBars(float ratio);
  void FadeBars(bool in, uint32_t ms);
  // The talking-character display: its picture (none drops it) and flag, its
  // weight (0 hides it) and value. The load mode is not used.
  void SetSpeechPicture(const char* picture, uint32_t flag, uint32_t load_mode) {
    (void)load_mode;
    speaker.picture = picture ? picture : "";
    speaker.flag = flag;
  }
  void SetSpeechPortrait(float weight, uint32_t value) {
    speaker.weight = weight;
    speaker.value = value;
  }
  void FadeScreen(bool to_colour, uint32_t ms, uint32_t colour);
  // True once the screen fade has no time left, or no screen fade is shown.
  bool IsFadeDone() const { return fades.screen.remaining_ms == 0 || !IsShown(kHudScreenFade); }
  bool IsFadeRunning() const { return fades.screen.remaining_ms != 0 && IsShown(kHudScreenFade); }
  bool GetFadeState() const { return IsShown(kHudScreenFade); }
  void SetOverlayTint(float alpha, uint32_t colour);
  void SetOverlayPicture(const char* file, bool opaque, bool force);
  void AddMapMark(C_actor* actor, int32_t colour);
  void RemoveMapMark(C_actor* actor);
  // A train car's moving volume on the radar (trains give colour -256).
  void AddTrainMark(const S_coll_volume* volume, int32_t colour);
  void RemoveTrainMark(const S_coll_volume* volume);
  void ClearMapMarks();
  // The circuit's two edge lines on the radar: closed strips through the
  // nodes; fewer than two nodes clear the path.
  void SetRacePath(const S_vector* nodes, size_t count);
  void SetRacePath2(const S_vector* nodes, size_t count);
  // An actor going away: its map mark, the shown car and a compass target
  // on its frame go with it.
  void ForgetActor(C_actor* actor);
  void ForgetVolume(const S_coll_volume* volume) { RemoveTrainMark(volume); }
  void SetRaceStart(int32_t state);
  void SetRaceTimeA(uint32_t ms) { SetRaceTime(0, 712, ms); }
  void SetRaceTimeB(uint32_t ms) { SetRaceTime(1, 720, ms); }
  void SetRaceTimeC(uint32_t ms) { SetRaceTime(2, 713, ms); }
  void SetRaceCountA(int32_t a, int32_t b) { SetRaceCount(3, 714, a, b); }
  void SetRaceCountB(int32_t a, int32_t b) { SetRaceCount(4, 715, a, b); }
  void ResetRaceLists();
  // What the gun shop and the mission's end leave behind: the console lines.
  void ResetAfterGunShop() { ClearConsoleTexts(); }

  // ---- needles (hud_needles.cpp) ----
  // The four corners of a needle for its record's value, as two triangles.
  void PlaceNeedle(int row, S_hud_needle& needle, const S_hud_point& anchor) const;
  void PlaceAllNeedles();

  // ---- drawing (hud_draw.cpp, hud_panel.cpp, hud_radar.cpp) ----
  // The whole HUD over the picture of this frame, as the camera of the
  // running mission sees it.
  void Draw();
  void Draw(const S_hud_view& view);
  // The camera of the running mission (none without one).
  static S_hud_view CurrentView();
  // The elements drawn since the mission began, by name ("clock, radar").
  std::string DrawnElements() const;
  // Status-panel quads: icon b at row a, the ammunition icon, a row's number
  // and the ammunition's loaded/spare numbers.
  void AddPanelIcon(int row, int icon);
  void AddAmmoIcon();
  void AddPanelNumber(int row, int32_t value);
  void AddAmmoNumbers(int32_t loaded, int32_t spare);

  S_hud_font fonts[kHudFontCount];
  S_hud_textures textures;
  S_hud_layout layout;
  S_language_record czech_language;    // "tables\lang_cz.def"
  S_language_record current_language;  // the language set last
  uint16_t language_code = 0;          // the code last given to LoadLanguage
  uint8_t cinema_mode = 0;

  uint32_t show_flags = 0;
  std::vector<uint32_t> show_stack;
  S_hud_clock clock;
  S_hud_car_display car_display;
  S_hud_status status;
  S_hud_texts hud_texts;
  S_hud_blood blood;
  S_hud_fades fades;
  S_hud_marks marks;
  S_hud_race race;
  S_hud_police police;
  S_hud_speaker speaker;
  S_hud_panel_buffer panel;  // filled and drawn by the status panel
  S_hud_draw_stats draw_stats;
  int32_t score = 0;
  char score_text[64] = {};
  uint32_t play_time_ms = 0;  // playing time, added up frame by frame
  uint8_t map_enabled = 0;
  const char* map_unavailable_text = "";
  // The end of the countdown: the running mission's timeout event
  // (SETTIMEOUTEVENT), or this function when a test sets one.
  void (*on_timer_event)() = nullptr;
  uint32_t timer_events_sent = 0;

private:
  void SetRaceTime(int line, uint32_t text_id, uint32_t ms);
  void SetRaceCount(int line, uint32_t text_id, int32_t a, int32_t b);
  void AppendWrapped(std::vector<S_hud_text_line>& list, const char* text, uint32_t ms);
  void BuildPie(int hand, float radius);
  void SetPath(int which, const S_vector* nodes, size_t count);
  void ResetValues();

  // Drawing steps.
  void DrawOverlay();
  void DrawScope();
  void DrawPoliceSymbol();
  void DrawCrosshair(const S_hud_view& view);
  void DrawClock();
  void DrawDashboard();
  void DrawDamageBar();
  int StatusPanelRows() const;
  void DrawStatusPanel();
  void DrawConsole(int rows);
  void DrawProgressBar(float x, float y, float w, float h, float value);
  void DrawObjectives();
  void DrawRadar(const S_hud_view& view);
  void DrawCompass(const S_hud_view& view);
  void DrawMapWindow(const S_hud_view& view);
  void DrawStartLights();
  // Returns whether a line was drawn.
  bool DrawSubtitles();
  void NoteDrawn(bool mission_shown, bool texts_shown, bool subtitles);
  void DrawTimedTexts();
};

extern C_hud g_hud;
