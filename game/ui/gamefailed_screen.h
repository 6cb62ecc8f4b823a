// The "gamefailed" screen: shows one text and closes with 1275, 1276, 1277 or 19.
#pragma once

#include <cstdint>

#include "game/ui/menu_screen.h"

class C_gamefailed_screen : public C_menu_screen {
public:
  explicit C_gamefailed_screen(uint32_t text) : text_id(text) {}
  const char* GetName() override { return "gamefailed"; }

  uint32_t text_id;
};
