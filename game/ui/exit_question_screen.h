// The quit question "exityesno": yes ends the menu loop with 24 (quit the
// game, opened by the main menu) or 33 (leave the mission, opened by the
// pause menu); no and Escape close only the question.
#pragma once

#include "game/ui/menu_screen.h"

enum class ExitQuestion : uint8_t { kQuitGame, kQuitMission };

class C_exit_question_screen : public C_menu_screen {
public:
  explicit C_exit_question_screen(ExitQuestion which) : variant(which) {}
  const char* GetName() override { return "exityesno"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;

  ExitQuestion variant;
};
