#include "game/ui/menu/menu_item.h"

#include "game/ui/hud.h"

namespace {
constexpr uint32_t kGrey = 0xFF7F7F7Fu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kLeftReleased = 0x100;
}  // namespace

uint32_t MenuItemTextFlags(const C_menu_control& c) {
  uint32_t out = 0;
  if (c.flags & kMenuHasFocus) out |= kTextUnderline;
  if (c.flags & kMenuTextCentre) out |= kTextCentre;
  if (c.flags & kMenuTextRight) out |= kTextRight;
  return out;
}

C_menu_item::C_menu_item(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
}

C_menu_item::C_menu_item(const C_menu_item& source, S_clone_tag tag) : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
}

void C_menu_item::Draw(uint32_t draw_flags) {
  if (!text) return;
  const uint32_t colour = !(draw_flags & kMenuEnabled) ? kGrey
                          : (flags & kMenuMark3)       ? kRed
                                                       : kBlack;
  g_hud.DrawText(text, x, y, width, height, colour, MenuItemTextFlags(*this),
                 static_cast<int>(flags & kMenuFontMask));
}

int32_t C_menu_item::OnKey(uint32_t, int32_t key) {
  return key == 28 || key == 57 || key == 156 ? id : 0;
}

int32_t C_menu_item::OnClick(int32_t, int32_t, int32_t, uint32_t buttons, int32_t) {
  return (buttons & kLeftReleased) ? id : 0;
}
