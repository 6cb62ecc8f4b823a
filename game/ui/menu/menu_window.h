// C_menu_window ("wind"): a container drawn as a sheet of paper under a title
// bar 40 menu units high; its children start below the bar. Mark 1 makes it
// translucent; it shows greyed unless it is enabled on the top screen.
#pragma once

#include "game/ui/menu/menu_control.h"

class C_menu_window : public C_menu_control {
public:
  using C_menu_control::C_menu_control;

  uint32_t GetTag() const override { return MenuTag("wind"); }
  bool IsContainer() const override { return true; }
  // Below the title bar.
  void GetOrigin(float& out_x, float& out_y) const override;
  void Draw(uint32_t draw_flags) override;
};
