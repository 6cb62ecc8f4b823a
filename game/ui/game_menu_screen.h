// The "gamemenu" screen: the pause menu over the stopped mission; the loop's
// code 33 leaves the mission, 19 loads a game, 36 (and Escape) resumes.
// Loading a game and the options open their screens over the pause menu.
#pragma once

#include "game/ui/menu_screen.h"

enum : int32_t {
  kGameMenuQuitMission = 102,
  kGameMenuLoadGame = 103,
  kGameMenuOptions = 108,
  kGameMenuResume = 111,
};

class C_game_menu_screen : public C_menu_screen {
public:
  const char* GetName() override { return "gamemenu"; }
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnCommand(int32_t command) override;
  const char* AnswerName(int32_t code) const override;
  int32_t WindowClosedCode() const override { return 33; }
};
