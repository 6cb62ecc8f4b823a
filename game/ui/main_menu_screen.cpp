#include "game/ui/main_menu_screen.h"

#include "game/framework/profile.h"
#include "game/ui/exit_question_screen.h"
#include "game/ui/freeride.h"

const char* MainMenuAnswerName(int32_t code) {
  static const char* const kNames[] = {
      "tutorial",
      "new game",
      "load game",
      "nothing",
      "racing",
      "intro",
      "credits",
      "quit",
      "car encyclopedia",
      "profiles",
      "extreme",
      "free ride in Italy",
      "free ride",
      "free ride at night",
      "free ride in the country",
      "free ride in the country at night",
  };
  return code >= 17 && code <= 32 ? kNames[code - 17] : "no choice";
}

int32_t C_main_menu_screen::OnOpen() {
  // The extreme mission opens at unlock level 3.
  if (g_profile.GetFreerideLevel() <= 2) EnableControl(kMainExtreme, false);
  SetFreeRideSettings(1, 0, 1.0f, 1.0f, 1.0f);
  SetFocusExact(kMainIntro);
  return 0;
}

int32_t C_main_menu_screen::OnCommand(int32_t command) {
  struct S_direct {
    int32_t control, code;
  };
  static const S_direct kDirect[] = {
      {kMainIntro, 22},         {kMainTutorial, 17}, {kMainNewGame, 18},  {kMainLoadGame, 19},
      {kMainFreeRide, 29},      {kMainExtreme, 27},  {kMainRacing, 21},   {kMainNothing, 20},
      {kMainCarcyclopedia, 25}, {kMainCredits, 23},  {kMainProfiles, 26},
  };
  for (const S_direct& d : kDirect)
    if (d.control == command) {
      CloseAll(-1, d.code);
      return 0;
    }
  if (command == kMainQuit)
    PushScreen(new C_exit_question_screen(ExitQuestion::kQuitGame), command);
  return 0;
}
