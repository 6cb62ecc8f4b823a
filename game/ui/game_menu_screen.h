// The "gamemenu" screen: the pause menu; 33 leave the mission, 34 options changed, 19 load a game,
// 36 resume.
#pragma once

#include "game/ui/menu_screen.h"

class C_game_menu_screen : public C_menu_screen {
public:
  const char* GetName() override { return "gamemenu"; }
  const char* AnswerName(int32_t answer) const override {
    switch (answer) {
      case 19: return "load a game";
      case 33: return "leave the mission";
      case 34: return "options changed";
      case 36: return "resume";
      default: return nullptr;
    }
  }
};
