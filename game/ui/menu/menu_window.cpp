/*
 * Draws a window as a sheet under a title bar and places its children below that bar. GetOrigin
 * and Draw both derive the bar's height from the vertical menu scale, so they have to change
 * together.
 */
#include "game/ui/menu/menu_window.h"

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/ygraph.h"

namespace {

constexpr float kTitleBarUnits = 40.0f;

struct S_window_colours {
  uint32_t body, title_bar, title_text;
};

// By translucency (mark 1) and whether the window is active.
S_window_colours WindowColours(bool translucent, bool active) {
  if (translucent)
    return active ? S_window_colours{0x7F000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}
                  : S_window_colours{0x7F7F7F7Fu, 0x7F7F7F7Fu, 0xFF7F7F7Fu};
  return active ? S_window_colours{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}
                : S_window_colours{0xFF7F7F7Fu, 0xFF7F7F7Fu, 0xFF7F7F7Fu};
}

}  // namespace

void C_menu_window::GetOrigin(float& out_x, float& out_y) const {
  out_x = x;
  out_y = y + kTitleBarUnits * g_menu_scale.y;
}

void C_menu_window::Draw(uint32_t draw_flags) {
  const float bar = kTitleBarUnits * g_menu_scale.y;
  // A control drawn earlier may have left a narrower viewport, which would cut the window.
  SetMenuViewportWholeScreen();
  const bool active = (draw_flags & kMenuEnabled) && (draw_flags & kMenuDrawTop);
  const S_window_colours c = WindowColours((flags & kMenuMark1) != 0, active);
  // The sheet starts one pixel above the bar's lower edge, so the two overlap instead of leaving a
  // gap.
  DrawMenuQuad(c.body, g_menu_resources.paper, x, y + bar - 1.0f, width, height - bar);
  DrawMenuQuad(c.title_bar, g_menu_resources.title, x, y, width, bar);
  if (text)
    g_hud.DrawText(text, x, y + 0.1f * bar, width, 0.8f * bar, c.title_text,
                   (flags & kMenuTextCentre) ? kTextCentre : kTextIndent, 2);
}
