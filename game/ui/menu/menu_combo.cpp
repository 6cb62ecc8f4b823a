/*
 * Shows one chosen entry in a box and lets the player pick another from a list below it. A click
 * or an activation key pushes the list screen, whose rows are copies of one template row; choosing
 * a row hands its value back through SetInt. Box and list screen share the entries by pointer, so
 * the vector must outlive both. On closing, the parent screen gets the combo's id and can read the
 * result with GetInt.
 */
#include "game/ui/menu/menu_combo.h"
#include "game/ui/menu/menu_palette.h"

#include <new>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/ygraph.h"

namespace {

using namespace menu_palette;

constexpr int32_t kBackground = 2;
constexpr int32_t kFrame = 1;
// Row k has the id 1000 + k, which lets OnCommand turn a command back into an index.
constexpr int32_t kFirstRow = 1000;

}  // namespace

C_menu_combo::C_menu_combo(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
}

C_menu_combo::C_menu_combo(const C_menu_combo& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
}

// Keeps the pointer and makes no copy; the untyped pointer must really be a MenuComboEntries. A
// null or empty list leaves nothing selected.
void C_menu_combo::SetItems(const void* items) {
  entries = static_cast<const MenuComboEntries*>(items);
  selected = entries && !entries->empty() ? 0 : -1;
}

// The search stops at the first match; an unknown value leaves -1, and the box then shows no text.
void C_menu_combo::SetInt(int32_t value) {
  selected = -1;
  if (!entries) return;
  for (size_t k = 0; k < entries->size(); ++k) {
    if ((*entries)[k].value != value) continue;
    selected = static_cast<int32_t>(k);
    return;
  }
}

// The index is checked against the present size, as the selection does not follow later changes of
// the vector. An entry may itself hold -1, so that result alone does not prove that nothing is
// selected.
int32_t C_menu_combo::GetInt() const {
  if (!entries || selected < 0 || static_cast<size_t>(selected) >= entries->size()) return -1;
  return (*entries)[static_cast<size_t>(selected)].value;
}

const char* C_menu_combo::GetText() const {
  if (!entries || selected < 0 || static_cast<size_t>(selected) >= entries->size()) return nullptr;
  return (*entries)[static_cast<size_t>(selected)].text;
}

void C_menu_combo::Draw(uint32_t draw_flags) {
  const float h = height;
  DrawMenuQuad(0x7F7F7F7Fu, nullptr, x, y, width, h);
  DrawMenuFrame(kBlack, x, y, width, h);
  DrawMenuFrame(kBlack, x + width - h, y, h, h);
  // The list counts as open when the top screen's value is this id, the one OpenDropDown passes to
  // PushScreen.
  const bool open = !(draw_flags & kMenuDrawTop) && g_menu_top && g_menu_top->value == id;
  DrawMenuArrow(open ? kArrowUp : kArrowDown, (flags & kMenuHasFocus) ? kCrimson : kBlack,
                x + width - h + h / 4, y + h / 4, h / 2 + 1, h / 2 + 1);
  if (const char* shown = GetText())
    g_hud.DrawText(shown, x, y, width, h, kBlack, kTextIndent | kTextShrinkFit, 0);
}

void C_menu_combo::OpenDropDown() {
  C_menu_screen::PushScreen(new (std::nothrow) C_combo_menu_screen(this, entries), id);
}

int32_t C_menu_combo::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t) {
  if ((buttons & kLeftReleased) && HitTest(static_cast<float>(px), static_cast<float>(py)))
    OpenDropDown();
  return 0;
}

int32_t C_menu_combo::OnKey(uint32_t, int32_t key) {
  // Enter, Space and keypad Enter, the same keys that open the capture in the key-binding control.
  if (key == 28 || key == 57 || key == 156) OpenDropDown();
  return 0;
}

void C_menu_combo_frame::Draw(uint32_t) {
  DrawMenuQuad(0xFFAFAFFFu, g_menu_resources.paper, x, y, width, height);
  // Set after the paper is drawn and before DrawTree goes on to the rows, which are then clipped
  // to the frame.
  SetMenuViewportOver(x, y, width, height);
}

int32_t C_combo_menu_screen::OnOpen() {
  if (C_menu_control* background = FindControl(kBackground)) {
    background->rel_x = background->rel_y = 0.0f;
    if (g_ygraph) {
      background->width = static_cast<float>(g_ygraph->GetScreenWidth());
      background->height = static_cast<float>(g_ygraph->GetScreenHeight());
    }
  }
  if (C_menu_control* frame = FindControl(kFrame)) {
    // The frame starts at the combo's lower edge: a combo at y 100 with height 20 puts it at 120.
    frame->rel_x = combo_->x;
    frame->rel_y = combo_->y + combo_->height;
    frame->width = combo_->width;
  }
  C_menu_control* row = FindControl(kFirstRow);
  if (!row) return 0;
  if (!entries_ || entries_->empty()) {
    ShowControl(kFirstRow, false);
    return 0;
  }
  // Leaves the row's left margin on the right too: width 200 and margin 5 give 190. Set before the
  // copying, since a clone takes over its source's width.
  row->width = combo_->width - 2.0f * row->rel_x;
  float at = row->rel_y + row->height;
  const int32_t count = static_cast<int32_t>(entries_->size());
  // The template row serves entry 0, so copying starts at 1, each row from the one before: three
  // entries use rows 1000 to 1002.
  for (int32_t k = 1; k < count; ++k)
    at = CloneControlAt(at, kFirstRow + k - 1, kFirstRow + k, kFrame, 0, 0, 0);
  for (int32_t k = 0; k < count; ++k)
    SetControlText(kFirstRow + k, (*entries_)[static_cast<size_t>(k)].text);
  return 0;
}

int32_t C_combo_menu_screen::OnCommand(int32_t command) {
  if (command == kBackground) {
    Close(-1);
  } else if (entries_ && command >= kFirstRow &&
             command - kFirstRow < static_cast<int32_t>(entries_->size())) {
    combo_->SetInt((*entries_)[static_cast<size_t>(command - kFirstRow)].value);
    Close(-1);
  }
  return 0;
}

int32_t C_combo_menu_screen::OnClose() {
  if (parent) parent->OnCommand(combo_->id);
  return 0;
}
