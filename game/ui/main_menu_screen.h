// The "mainmenu" screen: the main menu; its results 17 to 32 choose what to play.
#pragma once

#include "game/ui/menu_screen.h"

class C_main_menu_screen : public C_menu_screen {
public:
  const char* GetName() override { return "mainmenu"; }
};
