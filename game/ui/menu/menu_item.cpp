/*
 * Turns keys and mouse releases on the simple controls into command ids, and draws their texts,
 * boxes and marks. Each OnKey and OnClick here returns the control's id when it was activated and
 * 0 otherwise; a control that holds a state changes it first, so the screen finds the new value
 * when the id arrives. Looks are picked at draw time from the enabled bit, the focus bit and the
 * mark bits. Texts from the database are pointed to, not copied.
 */
#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_palette.h"

#include <cstring>

#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"

namespace {

using namespace menu_palette;
constexpr uint32_t kItemWhite = 0xFFFFFFFFu;
// A status row's own bit: its close box shows pressed while focused.
constexpr uint32_t kOwnPressed = 0x10000000u;

// Shared by the item, the check box, the selector and the toggle, so the same three keys activate
// them all.
bool IsActivationKey(int32_t key) { return key == 28 || key == 57 || key == 156; }
int Font(uint32_t own_flags) { return static_cast<int>(own_flags & kMenuFontMask); }

// The look of the selectors: black, grey when not enabled.
void DrawSelector(const C_menu_control& c, uint32_t draw_flags) {
  if (!c.text) return;
  g_hud.DrawText(c.text, c.x, c.y, c.width, c.height, (draw_flags & kMenuEnabled) ? kBlack : kGrey,
                 MenuItemTextFlags(c), Font(c.flags));
}

}  // namespace

// Takes the focus from the control's own flags, not from draw_flags, and translates bit by bit,
// since menu flags and text flags are separate sets.
uint32_t MenuItemTextFlags(const C_menu_control& c) {
  uint32_t out = 0;
  if (c.flags & kMenuHasFocus) out |= kTextUnderline;
  if (c.flags & kMenuTextCentre) out |= kTextCentre;
  if (c.flags & kMenuTextRight) out |= kTextRight;
  return out;
}

C_menu_item::C_menu_item(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  // Added after the base constructor has run, so the item can take the focus whatever its record
  // says.
  flags |= kMenuFocusable;
}

C_menu_item::C_menu_item(const C_menu_item& source, S_clone_tag tag) : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
}

void C_menu_item::Draw(uint32_t draw_flags) {
  if (!text) return;
  // Disabled is tested first, so an item with mark 3 still turns grey when it is not enabled.
  const uint32_t colour = !(draw_flags & kMenuEnabled) ? kGrey
                          : (flags & kMenuMark3)       ? kRed
                                                       : kBlack;
  g_hud.DrawText(text, x, y, width, height, colour, MenuItemTextFlags(*this),
                 static_cast<int>(flags & kMenuFontMask));
}

int32_t C_menu_item::OnKey(uint32_t, int32_t key) { return IsActivationKey(key) ? id : 0; }

// The position is not looked at, unlike in the button container and the check box: a release
// passed to this control counts wherever it was.
int32_t C_menu_item::OnClick(int32_t, int32_t, int32_t, uint32_t buttons, int32_t) {
  return (buttons & kLeftReleased) ? id : 0;
}

// ---- buffered item ----

void C_menu_buffered_item::SetText(const char* value) {
  // Copies at most 255 characters and keeps the last byte for the terminator: a text of 300 gives
  // n = 255. Null and an empty text both give n = 0, so the item then shows nothing instead of its
  // former text.
  size_t n = 0;
  if (value)
    while (n < sizeof buffer - 1 && value[n]) ++n;
  if (n) std::memcpy(buffer, value, n);
  buffer[n] = 0;
  // The text now lives inside this object, so the pointer is good only as long as the control
  // exists.
  text = buffer;
}

// ---- yes/no item ----

C_menu_yes_no_item::C_menu_yes_no_item(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_item(record, parent_control),
      state_text(g_text_db.GetText(424)),
      disabled_text(g_text_db.GetText(423)) {}

// The state is not taken from the source: a clone starts with text 424, the one for false, until
// its own SetBool.
C_menu_yes_no_item::C_menu_yes_no_item(const C_menu_yes_no_item& source, S_clone_tag tag)
    : C_menu_item(source, tag),
      state_text(g_text_db.GetText(424)),
      disabled_text(g_text_db.GetText(423)) {}

void C_menu_yes_no_item::SetBool(bool value) { state_text = g_text_db.GetText(value ? 425 : 424); }

void C_menu_yes_no_item::Draw(uint32_t draw_flags) {
  const bool enabled = draw_flags & kMenuEnabled;
  const uint32_t colour = !enabled ? kGrey : (flags & kMenuMark1) ? kRed : kBlack;
  const uint32_t focus = (flags & kMenuHasFocus) ? kTextUnderline : 0u;
  // Label and state share one rectangle, the state right-aligned in it. The control's own centre
  // and right flags are left out, as they would move the label towards the state.
  if (text) g_hud.DrawText(text, x, y, width, height, colour, focus, Font(flags));
  // While disabled another text stands in for the state; state_text is kept and shows again once
  // the item is enabled.
  const char* right = enabled ? state_text : disabled_text;
  if (right) g_hud.DrawText(right, x, y, width, height, colour, kTextRight | focus, Font(flags));
}

// ---- button ----

void C_menu_button::Draw(uint32_t draw_flags) {
  if (!text) return;
  const bool enabled = draw_flags & kMenuEnabled;
  // Mark 1 wins over mark 2 when both are set, and stays a dark red when disabled, where the other
  // cases turn grey.
  uint32_t colour;
  if (flags & kMenuMark1)
    colour = enabled ? kRed : kDarkRed;
  else if (flags & kMenuMark2)
    colour = enabled ? kItemWhite : kGrey;
  else
    colour = enabled ? kBlack : kGrey;
  g_hud.DrawText(text, x, y, width, height, colour, MenuItemTextFlags(*this), Font(flags));
}

// ---- button container ----

C_menu_button_container::C_menu_button_container(const S_mnu_record& record,
                                                 C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
}

C_menu_button_container::C_menu_button_container(const C_menu_button_container& source,
                                                 S_clone_tag tag)
    : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
}

int32_t C_menu_button_container::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons,
                                         int32_t) {
  // A release that misses the container gives no command, so the user can move off it before
  // letting go.
  return (buttons & kLeftReleased) && HitTest(static_cast<float>(px), static_cast<float>(py)) ? id
                                                                                              : 0;
}

// ---- check box ----

C_menu_check_box::C_menu_check_box(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
}

// The tick is copied too, so a clone begins in the state of its source.
C_menu_check_box::C_menu_check_box(const C_menu_check_box& source, S_clone_tag tag)
    : C_menu_control(source, tag), ticked(source.ticked) {
  flags |= kMenuFocusable;
}

int32_t C_menu_check_box::OnKey(uint32_t, int32_t key) {
  if (!IsActivationKey(key)) return 0;
  ticked = !ticked;
  return id;
}

int32_t C_menu_check_box::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t) {
  if (!(buttons & kLeftReleased) || !HitTest(static_cast<float>(px), static_cast<float>(py)))
    return 0;
  ticked = !ticked;
  return id;
}

void C_menu_check_box::Draw(uint32_t) {
  const uint32_t colour = (flags & kMenuEnabled) ? kBlack : kDimGrey;
  // The box is centred in a square as wide as the row is high: with height 20 it is 16 wide and
  // starts 2 in, leaving 2 on the right, and the label begins at 20. The X is centred over the
  // full 20, so it lands in the middle of the box.
  const float s = 0.8f * height;
  DrawMenuFrame(colour, x + 0.1f * height, y, s, s);
  if (ticked) g_hud.DrawText("X", x, y, height, s, colour, kTextCentre, 0);
  if (text) g_hud.DrawText(text, x + height, y, width, height, colour, 0, 1);
}

// ---- text selector ----

C_menu_text_selector::C_menu_text_selector(const S_mnu_record& record,
                                           C_menu_control* parent_control)
    : C_menu_item(record, parent_control),
      first_id(static_cast<uint32_t>(text_id)),
      last_id(static_cast<uint32_t>(text_id)) {}

C_menu_text_selector::C_menu_text_selector(const C_menu_text_selector& source, S_clone_tag tag)
    : C_menu_item(source, tag), first_id(source.first_id), last_id(source.last_id) {}

// Only stores the bounds: the text shown stays until the next activation, while the toggle's
// SetIntRange changes it at once.
void C_menu_text_selector::SetIntRange(int32_t first, int32_t last) {
  first_id = static_cast<uint32_t>(first);
  last_id = static_cast<uint32_t>(last);
}

// Steps to the next text id and wraps after last_id: with 10 .. 12, 11 gives 12, and 12 gives 13,
// which is past the end and becomes 10. While both bounds are the control's own id the text stays
// the same, but the id is still given as a command.
int32_t C_menu_text_selector::Activate() {
  uint32_t next = static_cast<uint32_t>(text_id) + 1u;
  if (next > last_id) next = first_id;
  SetTextId(static_cast<int32_t>(next));
  return id;
}

int32_t C_menu_text_selector::OnKey(uint32_t, int32_t key) {
  return IsActivationKey(key) ? Activate() : 0;
}

int32_t C_menu_text_selector::OnClick(int32_t, int32_t, int32_t, uint32_t buttons, int32_t) {
  return (buttons & kLeftReleased) ? Activate() : 0;
}

void C_menu_text_selector::Draw(uint32_t draw_flags) { DrawSelector(*this, draw_flags); }

// ---- toggle ----

C_menu_toggle::C_menu_toggle(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_item(record, parent_control), text_a(text_id), text_b(text_id) {}

C_menu_toggle::C_menu_toggle(const C_menu_toggle& source, S_clone_tag tag)
    : C_menu_item(source, tag), text_a(source.text_a), text_b(source.text_b) {}

void C_menu_toggle::SetIntRange(int32_t a, int32_t b) {
  text_a = a;
  text_b = b;
  // The shown text follows the current state right away, so the screen may set the ids and the
  // state in either order.
  SetTextId(state ? text_b : text_a);
}

void C_menu_toggle::SetBool(bool value) {
  state = value;
  SetTextId(state ? text_b : text_a);
}

int32_t C_menu_toggle::Activate() {
  // Goes through SetBool so that the state and the shown text change together.
  SetBool(!state);
  return id;
}

int32_t C_menu_toggle::OnKey(uint32_t, int32_t key) {
  return IsActivationKey(key) ? Activate() : 0;
}

int32_t C_menu_toggle::OnClick(int32_t, int32_t, int32_t, uint32_t buttons, int32_t) {
  return (buttons & kLeftReleased) ? Activate() : 0;
}

void C_menu_toggle::Draw(uint32_t draw_flags) { DrawSelector(*this, draw_flags); }

// ---- status row ----

C_menu_status_row::C_menu_status_row(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  Reset();
}

C_menu_status_row::C_menu_status_row(const C_menu_status_row& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  // Runs after the base copy, so a clone starts with empty columns and value 0, not with those of
  // its source.
  Reset();
}

void C_menu_status_row::Reset() {
  column_a[0] = 0;
  column_b[0] = 0;
  value = 0;
  for (uint32_t k = 0; k < 4; ++k) texts[k] = g_text_db.GetText(704 + k);
}

void C_menu_status_row::SetItems(const void* v) {
  // The pointer is a number in disguise and is not followed: the low 32 bits are kept, and
  // GetItems widens them again with their sign, so -1 survives the round trip.
  value = static_cast<int32_t>(reinterpret_cast<intptr_t>(v));
}

const void* C_menu_status_row::GetItems() const {
  return reinterpret_cast<const void*>(static_cast<intptr_t>(value));
}

int32_t C_menu_status_row::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t) {
  return (buttons & kLeftReleased) && HitTest(static_cast<float>(px), static_cast<float>(py)) ? id
                                                                                              : 0;
}

void C_menu_status_row::Draw(uint32_t) {
  const float h = height;
  // The heading has no frames, status mark or close box, but its texts start at the same x as
  // those of an ordinary row of its size, so the columns line up.
  if (flags & kMenuMark2) {
    DrawMenuQuad(kGrey, nullptr, x, y, width, h);
    g_hud.DrawText(texts[0], x + h, y, width, h, kBlack, 0, 0);
    g_hud.DrawText(texts[1], x + width / 2, y, width, h, kBlack, 0, 0);
    return;
  }
  // Shades the rows with an odd id, so consecutive ids give alternating stripes.
  if (id & 1) DrawMenuQuad(0x7F7F7F7Fu, nullptr, x, y, width, h);
  DrawMenuFrame(kDimGrey, x, y, width, h);
  // Outlines the first column. With width 200 and h 20 the status square covers 0 to 20, this
  // column 20 to 100, and the second column the rest up to 200.
  DrawMenuFrame(kDimGrey, x + h, y, width / 2 - h, h);
  // Mark 3 wins if mark 5 is set as well; with neither the square stays empty.
  if (flags & kMenuMark3)
    g_hud.DrawText(texts[2], x, y, h, h, 0xFF00FF00u, kTextCentre, 0);
  else if (flags & kMenuMark5)
    g_hud.DrawText(texts[3], x, y, h, h, 0xFF1F1FFFu, kTextCentre, 0);
  g_hud.DrawText(texts[0], x + h, y, width, 0.8f * h, kBlack, 0, 0);
  g_hud.DrawText(texts[1], x + width / 2, y, width, 0.8f * h, kBlack, 0, 0);
  if (flags & kMenuMark4) {
    const float bx = x + width - h;
    g_hud.DrawText("X", bx, y, h, h, kBlack, kTextCentre, 1);
    uint32_t bevel = 0;
    // Without the focus the close box gets the plain outer bevel even if kOwnPressed is set; with
    // the focus that bit chooses between both sunken edges and a bevel of 0.
    if (!(flags & kMenuHasFocus))
      bevel = kBevelOuterSunken;
    else if (flags & kOwnPressed)
      bevel = kBevelOuterSunken | kBevelInnerSunken;
    DrawMenuBevel(bevel, bx, y, h, h);
  }
}
