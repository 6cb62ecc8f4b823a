// The racing menus: the "racing" screen, the screens a race returns to and the
// racing pause menu "gamemenuracing". Least form until the racing screens are
// built: screens that show their .mnu file and close with its codes.
#pragma once

#include "game/racing/race_manager.h"

class C_menu_screen;

// A screen of the racing menus by its .mnu name.
C_menu_screen* CreateRaceMenuScreen(const char* name);
// The screen a race hands back to the menu; null for none.
C_menu_screen* CreateNextRaceScreen(E_race_screen screen);
