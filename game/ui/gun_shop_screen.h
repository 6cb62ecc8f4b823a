// The "gunshop" screen that shows and changes the player's inventory.
#pragma once

#include "game/ui/menu_screen.h"

class C_inventory;

class C_gun_shop_screen : public C_menu_screen {
public:
  explicit C_gun_shop_screen(C_inventory* inv) : inventory(inv) {}
  const char* GetName() override { return "gunshop"; }

  C_inventory* inventory;
};
