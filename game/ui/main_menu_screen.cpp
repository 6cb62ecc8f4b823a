/*
 * Turns the buttons of the main menu into an answer or a further screen. Buttons with a direct
 * answer end the loop with a code that MainMenuAnswerName can name; the others push a screen
 * together with the button's id. Opening places the background camera first, and later focus
 * changes send it towards the view that belongs to the button's id.
 */
#include "game/ui/main_menu_screen.h"

#include "game/framework/profile.h"
#include "game/ui/exit_question_screen.h"
#include "game/ui/freeride.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/screens/free_ride_screens.h"
#include "game/ui/screens/load_game_screen.h"
#include "game/ui/screens/options_screens.h"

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
  // The table starts at code 17, so 27 reads entry 10, "extreme"; its sixteen entries end at 32.
  return code >= 17 && code <= 32 ? kNames[code - 17] : "no choice";
}

int32_t C_main_menu_screen::OnOpen() {
  // Must come before a goal id is set, because -1 resets goals and mode and would cancel that
  // flight.
  SetMenuCamera(-1);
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
  // A command found here returns before the switch below is reached.
  static const S_direct kDirect[] = {
      {kMainIntro, 22},         {kMainTutorial, 17}, {kMainNewGame, 18},
      {kMainExtreme, 27},       {kMainRacing, 21},   {kMainNothing, 20},
      {kMainCarcyclopedia, 25}, {kMainCredits, 23},  {kMainProfiles, 26},
  };
  for (const S_direct& d : kDirect)
    if (d.control == command) {
      CloseAll(-1, d.code);
      return 0;
    }
  switch (command) {
    case kMainLoadGame: PushScreen(new C_load_game_screen, command); break;
    case kMainFreeRide: PushScreen(new C_free_ride_screen, command); break;
    case kMainOptions: PushScreen(new C_options_hub_screen, command); break;
    case kMainQuit: PushScreen(new C_exit_question_screen(ExitQuestion::kQuitGame), command); break;
    default: break;
  }
  return 0;
}

// With no focused control the previous goal stays, so a running flight carries on.
int32_t C_main_menu_screen::OnFocusChanged(C_menu_control* now, C_menu_control*) {
  // The background flies to the view of the focused button.
  if (now) SetMenuCamera(now->id);
  return 0;
}
