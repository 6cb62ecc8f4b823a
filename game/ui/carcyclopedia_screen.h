// The "carcyclopedia" screen: the car encyclopedia over the showroom mission.
#pragma once

#include "game/ui/menu_screen.h"

class C_carcyclopedia_screen : public C_menu_screen {
public:
  const char* GetName() override { return "carcyclopedia"; }
};
