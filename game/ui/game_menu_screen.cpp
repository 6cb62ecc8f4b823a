/*
 * Answers the pause menu's commands either by closing all screens with a code or by pushing
 * another screen on top, which leaves the menu open below.
 */
#include "game/ui/game_menu_screen.h"

#include "game/ui/exit_question_screen.h"
#include "game/ui/screens/load_game_screen.h"
#include "game/ui/screens/options_screens.h"

namespace {
constexpr int32_t kResume = 36;
}  // namespace

// Gives the same code as the resume command, so the caller sees one answer for both.
int32_t C_game_menu_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1) CloseAll(-1, kResume);
  return 0;
}

int32_t C_game_menu_screen::OnCommand(int32_t command) {
  switch (command) {
    case kGameMenuQuitMission:
      PushScreen(new C_exit_question_screen(ExitQuestion::kQuitMission), command);
      break;
    case kGameMenuLoadGame: PushScreen(new C_load_game_screen, command); break;
    case kGameMenuOptions: PushScreen(new C_options_hub_screen, command); break;
    case kGameMenuResume: CloseAll(-1, kResume); break;
    default: break;
  }
  return 0;
}

// Names the codes in words; null means the code has no name here.
const char* C_game_menu_screen::AnswerName(int32_t code) const {
  switch (code) {
    case 19: return "load a game";
    case 33: return "leave the mission";
    case 34: return "options changed";
    case 36: return "resume";
    default: return nullptr;
  }
}
