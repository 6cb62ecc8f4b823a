// C_menu_item ("item"): a line of text that gives its id as the command on
// Enter, Space or keypad Enter, or when the left button is released on it.
// Focusable from creation; drawn underlined while it has the focus.
#pragma once

#include "game/ui/menu/menu_control.h"

class C_menu_item : public C_menu_control {
public:
  C_menu_item(const S_mnu_record& record, C_menu_control* parent);
  C_menu_item(const C_menu_item& source, S_clone_tag);

  uint32_t GetTag() const override { return MenuTag("item"); }
  void Draw(uint32_t draw_flags) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
};

// The text flags of the item kinds: underline while focused, centred or
// right-aligned by the own flags.
uint32_t MenuItemTextFlags(const C_menu_control& control);
