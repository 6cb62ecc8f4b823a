// The "loadgame" screen: the current profile's save games, newest first, with
// the screenshot and description of the one the focus rests on. Choosing one
// makes it the current slot and ends the menu loop with 19; the caller then
// loads it.
#pragma once

#include <cstdint>

#include "game/framework/profile.h"
#include "game/ui/menu_screen.h"

// Control ids of the load game screen.
enum : int32_t {
  kLoadGameScroll = 4,
  kLoadGameTitle = 10,
  kLoadGameFirstRow = 100,
  kLoadGamePicture = 1002,
  kLoadGameDescription = 1010,
};
inline constexpr int32_t kLoadGameChosen = 19;
// Page Up and Page Down move the focus this many rows.
inline constexpr int32_t kLoadGamePageRows = 18;
// Frames the focus must rest on a row before its save is read.
inline constexpr uint32_t kLoadGamePreviewFrames = 4;

class C_load_game_screen : public C_menu_screen {
public:
  const char* GetName() override { return "loadgame"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnMouse(int32_t x, int32_t y, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnCommand(int32_t command) override;
  void OnTick(int32_t ms) override;
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control* old) override;
  const char* AnswerName(int32_t code) const override {
    return code == kLoadGameChosen ? "load a game" : nullptr;
  }

  // The slot list's index of the row with the id (the newest is row 100).
  int32_t SlotIndexOfRow(int32_t id) const { return slot_count - (id - kLoadGameFirstRow) - 1; }

  char title[256] = {};
  S_slot_header header;
  S_slot_info info;
  uint32_t preview_countdown = 0;
  int32_t slot_count = 0;
  char description[256] = {};
};
