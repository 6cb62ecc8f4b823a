// The "garagemanager" screen: the choice of the cars kept in the garage.
#pragma once

#include "game/ui/menu_screen.h"

class C_garage_manager_screen : public C_menu_screen {
public:
  const char* GetName() override { return "garagemanager"; }
};
