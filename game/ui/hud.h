// The heads-up display: texts, timers, marks and the map screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class C_actor;
class Y3D_frame;

// Bits of the shown-elements word.
enum : uint32_t {
  kHudTimer = 0x8,
  kHudPoliceBar = 0x10,
  kHudCompass = 0x80,
  kHudCarDamage = 0x10000,
  kHudPoliceSymbol = 0x4000000,
};

// The HUD's layout on a screen of the given size. A screen more than twice as
// wide as high is taken as two side by side (mode 1), more than three times
// as three (mode 2): the 800 x 600 units then span one of them, and in mode 2
// the HUD area starts at the middle screen's left edge.
struct S_hud_layout {
  int32_t screen_mode = 0;
  float scale_x = 1.0f, scale_y = 1.0f;  // pixels per 800 x 600 unit
  float offset_x = 0.0f;                 // left edge of the HUD area, pixels
};
S_hud_layout HudLayoutFor(int32_t width, int32_t height);

// A text as last given to C_hud::DrawText, in pixels.
struct S_hud_drawn_text {
  std::string text;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class C_hud {
public:
  void AddIntroSubtitles(uint32_t first_id, uint32_t last_id);
  void AddMapMark(C_actor* actor, int32_t colour);
  void RemoveMapMark(C_actor* actor);
  void AddObjective(uint32_t text_id);
  void ClearObjectives();
  void AddSubtitle(uint32_t text_id);
  void ClearMessages();
  void Draw();
  void DrawMapScreen(int32_t dt_ms);
  void DrawText(const char* text, float x, float y, float width, float height, uint32_t colour,
                int32_t alignment, int32_t font, uint32_t flags);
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
  void PopShowFlags();
  // Loads the HUD and menu language record of the code (first letter high byte).
  void LoadLanguage(uint16_t code);
  void LoadMissionTextures();
  void LoadTextures();
  void ReleaseTextures();
  void MarkAllObjectives(int32_t state);
  void ResetAfterGunShop() { gun_shop_word = 0; }
  void ResetMissionState();
  void ResetRaceLists();
  void SetAmmo(int32_t loaded, int32_t spare);
  void SetCameraFov(Y3D_frame* camera, float fov);
  void SetCinemaBars(float aspect);
  void SetCinemaMode(bool on);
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
  void UpdateLayout();

  uint32_t show_flags = 0;
  uint16_t language_code = 0;  // the language record last asked for
  std::vector<uint32_t> show_stack;
  uint8_t map_enabled = 0;
  uint8_t faded_out = 0;
  uint32_t gun_shop_word = 0;
  int32_t timer_interval_ms = 0;
  int32_t timer_start[3] = {};
  int32_t score = 0;
  uint32_t play_time_ms = 0;   // playing time, added up frame by frame
  S_hud_drawn_text last_text;  // nothing is drawn yet; the last text is kept
};

extern C_hud g_hud;
