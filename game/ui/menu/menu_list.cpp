/*
 * Scrolls and picks among entries that belong to the screen, and measures mouse drags. Both lists
 * keep only the pointer given to SetItems, so the vector must outlive its use here. The
 * multi-select list marks rows in place and gives no command; the choice list notes a clicked
 * entry at once but reports it through GetInt only when Tick has scrolled there; the drag area
 * gives its id while held.
 */
#include "game/ui/menu/menu_list.h"
#include "game/ui/menu/menu_palette.h"

#include <algorithm>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/ygraph.h"

namespace {

using namespace menu_palette;

}  // namespace

// ---- list ----

C_menu_list::C_menu_list(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
}

C_menu_list::C_menu_list(const C_menu_list& source, S_clone_tag tag) : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
}

void C_menu_list::ClampPosition() {
  scroll_position = std::max(std::min(scroll_position, scroll_range), 0.0f);
}

void C_menu_list::SetItems(const void* items) {
  // The screen hands over rows it lets the list mark.
  rows = const_cast<MenuListRows*>(static_cast<const MenuListRows*>(items));
  const float count = rows ? static_cast<float>(rows->size()) : 0.0f;
  // The height of the rows beyond the box: 20 rows of 15 in a box 180 high give 120, a short or
  // null list gives 0. It is worked out only here, so a changed number of rows needs another
  // SetItems.
  scroll_range = std::max(kRowHeight * count - height, 0.0f);
  ClampPosition();
}

int32_t C_menu_list::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t) {
  if (buttons & kLeftPressed) {
    if (static_cast<float>(px) > x + width - kBar) {
      flags |= kMenuCapturesMouse;
    } else if (rows) {
      // Distance from the top of the first row, in rows: 40 pixels below the top edge with 30
      // scrolled away is 70 / 15 = 4.67, so row 4.
      const float at =
          (static_cast<float>(static_cast<int32_t>(static_cast<float>(py) - y)) + scroll_position) /
          kRowHeight;
      // Tested before the cast, which would turn -0.5 into row 0.
      if (at >= 0.0f && at < static_cast<float>(rows->size())) {
        S_menu_list_row& row = (*rows)[static_cast<size_t>(at)];
        row.selected = !row.selected;
      }
    }
  }
  if ((buttons & kLeftHeld) && (flags & kMenuCapturesMouse) && height > 60.0f) {
    // The 20-pixel slider travels between two end squares of 20, hence height - 60, and the 30
    // puts its centre under the mouse. With height 160 and range 200, a mouse 80 down gives 50 /
    // 100 * 200 = 100. The height test above keeps the divisor positive.
    scroll_position = (static_cast<float>(py) - y - 30.0f) / (height - 60.0f) * scroll_range;
    ClampPosition();
  }
  if (buttons & kLeftReleased) flags &= ~kMenuCapturesMouse;
  return 0;
}

int32_t C_menu_list::OnKey(uint32_t, int32_t key) {
  if (key == kKeyUp)
    scroll_position -= 10.0f;
  else if (key == kKeyDown)
    scroll_position += 10.0f;
  else
    return 0;
  ClampPosition();
  return 0;
}

void C_menu_list::Draw(uint32_t) {
  const float t = scroll_range != 0.0f ? scroll_position / scroll_range * (height - 60.0f) : 0.0f;
  DrawMenuQuad((flags & kMenuHasFocus) ? 0xFFFF0000u : 0xFF7F7F7Fu, nullptr, x + width - kBar,
               y + kBar + t, kBar, kBar);
  DrawMenuFrame(kBlack, x, y, width, height);
  DrawMenuFrame(kBlack, x + width - kBar, y, kBar, height);
  DrawMenuFrame(kBlack, x + width - kBar, y + kBar, kBar, height - 2.0f * kBar);
  // Every row is drawn, even one scrolled out of the box, so the viewport has to confine them; it
  // must be reset afterwards or later controls would be confined too.
  SetMenuViewportOver(x + 1.0f, y + 1.0f, width - kBar - 1.0f, height - 1.0f);
  if (rows) {
    float row_y = y - scroll_position;
    for (const S_menu_list_row& row : *rows) {
      if (row.selected) DrawMenuQuad(0x7F0000FFu, nullptr, x, row_y, width, kRowHeight);
      if (row.text) g_hud.DrawText(row.text, x, row_y, 10.0f, kRowHeight, kBlack, 0, 0);
      row_y += kRowHeight;
    }
  }
  SetMenuViewportWholeScreen();
}

// ---- choice list ----

C_menu_choice_list::C_menu_choice_list(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  Reset();
}

C_menu_choice_list::C_menu_choice_list(const C_menu_choice_list& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  Reset();
}

void C_menu_choice_list::Reset() {
  flags |= kMenuFocusable;
  entries = nullptr;
  chosen = shown = 0;
  scroll_offset = 0.0f;
  row_height = 20.0f * g_menu_scale.y;
}

void C_menu_choice_list::SetItems(const void* items) {
  entries = static_cast<const MenuChoiceEntries*>(items);
}

void C_menu_choice_list::SetInt(int32_t index) { chosen = shown = index; }

void C_menu_choice_list::Tick(int32_t ms) {
  const float target = static_cast<float>(chosen) * row_height;
  const float step = row_height * static_cast<float>(ms) * 0.01f;
  // The step is a hundredth of a row per millisecond. min and max stop the scroll exactly on the
  // target, which the == below relies on.
  if (scroll_offset < target)
    scroll_offset = std::min(scroll_offset + step, target);
  else
    scroll_offset = std::max(scroll_offset - step, target);
  if (scroll_offset == target) shown = chosen;
}

int32_t C_menu_choice_list::OnClick(int32_t, int32_t py, int32_t wheel, uint32_t buttons, int32_t) {
  if (!entries || entries->empty() || row_height <= 0.0f) return 0;
  const int32_t last = static_cast<int32_t>(entries->size()) - 1;
  if (buttons & kLeftPressed) {
    // Entry i is drawn at row i + 2 less the scroll, and this reverses it: with rows of 20, offset
    // 60 and a click 90 down, 150 / 20 - 2 = 5.5, so entry 5.
    const float at = (static_cast<float>(py) - y + scroll_offset) / row_height - 2.0f;
    chosen =
        std::clamp(static_cast<int32_t>(std::clamp(at, -1.0f, static_cast<float>(last))), 0, last);
  }
  if (!wheel) return 0;
  // A positive wheel moves towards the first entry, one per 100; a smaller turn moves nothing but
  // still returns the id.
  chosen = std::clamp(chosen + wheel / -100, 0, last);
  return id;
}

void C_menu_choice_list::Draw(uint32_t) {
  if (!entries || entries->empty()) return;
  const float rh = row_height;
  DrawMenuArrow(kArrowRight, kCrimson, x - rh, y + 2.0f * rh, 0.6f * rh, rh);
  SetMenuViewportOver(x, y, width, height);
  const bool focused = flags & kMenuHasFocus;
  for (size_t i = 0; i < entries->size(); ++i) {
    const char* entry = (*entries)[i];
    if (!entry) continue;
    // Compares with shown, not chosen, so the old entry stays highlighted until the scroll
    // arrives.
    const uint32_t colour = focused && static_cast<int32_t>(i) == shown ? kCrimson : 0xFFFFFFFFu;
    g_hud.DrawText(entry, x, y + (static_cast<float>(i) + 2.0f) * rh - scroll_offset, width, rh,
                   colour, 0, 0);
  }
  SetMenuViewportWholeScreen();
}

// ---- drag area ----

int32_t C_menu_drag_area::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t ms) {
  if (buttons & kLeftPressed) {
    pressed = true;
    press_x = px;
    press_y = py;
  }
  if (!(buttons & kLeftHeld)) return 0;
  if (pressed && ms > 0) {
    // Measured from the press point, not from the last call: 30 pixels away with ms 10 gives 3,
    // and a mouse held still there keeps giving a speed.
    speed_x = static_cast<float>(px - press_x) / static_cast<float>(ms);
    speed_y = static_cast<float>(py - press_y) / static_cast<float>(ms);
  } else {
    speed_x = speed_y = 0.0f;
  }
  return id;
}

void C_menu_drag_area::GetPair(float& out_x, float& out_y) const {
  out_x = speed_x;
  out_y = speed_y;
}
