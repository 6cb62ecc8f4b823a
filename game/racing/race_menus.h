// The racing menus as the racing mode runs them: the "racing" screen that
// RunRaceMenu starts with, the racing pause menu "gamemenuracing", and the
// stacks of screens a race hands back to the menu (docs/racing-menus.md).
// A stack is built opened, with the racing screen at its bottom; RunMenu
// runs its top screen and deletes the whole stack at its end.
#pragma once

#include <cstdint>

#include "game/racing/race_manager.h"

class C_menu_screen;

// A screen of the racing menus by its .mnu name: "racing", the pause menu
// "gamemenuracing" or the script race's "damageanddifficulty"; null for any
// other.
C_menu_screen* CreateRaceMenuScreen(const char* name);
// The screen a race hands back to the menu, on its stack; null for none.
C_menu_screen* CreateNextRaceScreen(E_race_screen screen);

// The menu camera at its start; "racing", "singlerace" and, with second,
// "singleracesecond" above it. The top screen.
C_menu_screen* BuildSingleRaceMenus(bool second);
// The menu camera at its start; "racing", "championship", from depth 1 the
// selected championship's "selectinround" and from depth 2
// "championshiprace" above it. The top screen.
C_menu_screen* BuildChampionshipMenus(int32_t depth);
