// The loading screen ("loadprogress"): a book, the logo, the mission's picture
// and text from "tables\load.def" and a progress bar. The mission loader
// opens it and draws single frames of it as loading advances; it is not run
// by RunMenu. The first loading phase (the scene and its files) fills the bar
// up to the share, the mission's start fills the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "game/ui/menu_screen.h"

// Control ids of the loading screen.
enum : int32_t {
  kLoadBook = 100,
  kLoadMissionPicture = 101,
  kLoadLogo = 102,
  kLoadMissionText = 200,
  kLoadBar = 300,
  kLoadExtraText = 400,
  kLoadExtraNote = 401,
};
// The loop code of Escape, should the screen ever run inside RunMenu.
inline constexpr int32_t kLoadScreenEscape = 58;

inline constexpr char kLoadDefFile[] = "tables\\load.def";
// Field offsets of a load.def record; names hold at most 31 characters.
namespace load_def_field {
inline constexpr uint32_t kMission = 0;
inline constexpr uint32_t kPicture = 32;
inline constexpr uint32_t kTextId = 64;
inline constexpr uint32_t kNameWidth = 31;
}  // namespace load_def_field

// One record of tables\load.def (68 bytes).
struct S_load_def_record {
  char mission[32] = {};  // zero-terminated
  char picture[32] = {};  // zero-terminated
  int32_t text_id = 0;    // 0: none

  static constexpr size_t kSize = 68;
};
// Only this much of the file is read.
inline constexpr size_t kLoadDefMaxBytes = 8000;
// The first whole record (within the first 8000 bytes) of the mission, the
// name compared without regard to case; false when there is none.
bool FindLoadDefRecord(std::span<const uint8_t> bytes, const char* mission, S_load_def_record& out);

class C_load_progress_screen : public C_menu_screen {
public:
  // The optional text (0: none), the bar's share of the first phase and the
  // mission whose picture and text show (null: the mission being loaded).
  // Sets the menu scale as RunMenu does, so the screen fits the screen
  // outside a menu loop too.
  C_load_progress_screen(int32_t text, float first_share, const char* mission);
  const char* GetName() override { return "loadprogress"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t key, uint32_t modifiers) override;

  // The bar at t x share (loading the scene and its files).
  void SetPhaseProgress(float t);
  // The bar at share + (1 - share) x t (the mission's start).
  void SetFinalProgress(float t);
  // Draws one frame outside the menu loop.
  void DrawFrame();

  float share;
  int32_t text_id;
  std::string mission_name;  // empty: the mission being loaded
  float progress = 0.0f;     // what the bar shows
};

// The loading screen that C_game::LoadMission opens while a mission loads;
// C_mission::GameInit deletes it. None between loads.
extern C_load_progress_screen* g_loading_screen;
