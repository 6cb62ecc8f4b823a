// Least form until the menus are built: a screen opens and closes; RunMenu
// returns the result of a screen that closed itself, else -1.
#include "game/ui/menu_screen.h"

C_menu_screen* g_menu_top = nullptr;

C_menu_screen::C_menu_screen() = default;
C_menu_screen::~C_menu_screen() = default;

int32_t C_menu_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1) Close(-1);
  return 0;
}

bool C_menu_screen::Open() { return true; }

void C_menu_screen::Close(int32_t new_result) {
  result = new_result;
  closed = 1;
  OnClose();
}

void C_menu_screen::DrawControls(int32_t) {}

int32_t RunMenu(C_menu_screen* screen, uint8_t, int32_t) {
  if (!screen) return -1;
  return screen->closed ? screen->result : -1;
}
