// The "mainmenu" screen: the main menu; the loop's codes 17 to 32 choose what
// to play (game/shell/game_main.h), or it opens the load game screen, the
// options or the quit question over itself. Escape does nothing here; the
// background camera follows the focused button; free ride opens the free-ride
// screens (game/ui/screens/free_ride_screens.h), which end the loop with the
// map's code 28..32.
#pragma once

#include "game/ui/menu_screen.h"

// Control ids of the main menu's buttons.
enum : int32_t {
  kMainIntro = 990101,
  kMainTutorial = 990102,
  kMainNewGame = 990103,
  kMainLoadGame = 990104,
  kMainFreeRide = 990105,
  kMainExtreme = 990106,
  kMainRacing = 990107,
  kMainNothing = 990108,
  kMainCarcyclopedia = 990109,
  kMainOptions = 990110,
  kMainCredits = 990111,
  kMainProfiles = 990112,
  kMainQuit = 990113,
};

// What a code of the main menu means, for the run's log.
const char* MainMenuAnswerName(int32_t code);

class C_main_menu_screen : public C_menu_screen {
public:
  const char* GetName() override { return "mainmenu"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t, uint32_t) override { return 0; }
  int32_t OnCommand(int32_t command) override;
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control* old) override;
  const char* AnswerName(int32_t code) const override { return MainMenuAnswerName(code); }
  int32_t WindowClosedCode() const override { return 24; }
};
