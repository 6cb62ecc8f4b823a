// The "garagemanager" screen: the choice of the cars kept in the garage.
// Control 2000 + i marks car i and asks to be run again (1273); control 5000
// and Escape end it (1274). Least form until the garage screens exist: the
// rows are those of the .mnu, nothing is marked.
#pragma once

#include "game/ui/menu_screen.h"

class C_garage_manager_screen : public C_menu_screen {
public:
  const char* GetName() override { return "garagemanager"; }
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnCommand(int32_t command) override;
};
