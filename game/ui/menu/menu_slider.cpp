/*
 * Menu controls that edit a number by mouse or keys: two sliders that share their drawing, and a
 * counter whose framed variant inherits its stepping. OnClick and OnKey change the value and
 * return the control's id, which HandleInput passes on as a command; 0 means the input was not
 * used, and an unused arrow key then moves the focus. The sliders work out their fill while
 * drawing, but the counters draw a stored string, so each change of their value has to be followed
 * by Format.
 */
#include "game/ui/menu/menu_slider.h"
#include "game/ui/menu/menu_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu/menu_item.h"
#include "game/ui/menu/menu_static.h"

namespace {

using namespace menu_palette;

constexpr float kArrowRate = 0.002f;  // of the range per millisecond: 500 ms end to end

// Where the cursor is on a slider's track, in whole pixels from its start.
int32_t TrackOffset(const C_menu_control& c, int32_t px) {
  // A square arrow box as wide as the control is high stands at each end, so with x 100 and height
  // 20 the track starts at 120 and a cursor at 150 gives 30. The cast drops the fraction, so less
  // than one pixel left of the track still counts as 0.
  return static_cast<int32_t>(static_cast<float>(px) - (c.x + c.height));
}

// fill is a width in pixels, not a fraction; the callers scale it to the track.
void DrawSlider(const C_menu_control& c, float fill) {
  const float x = c.x, y = c.y, w = c.width, h = c.height;
  // Centres the arrow in its box: a height of 20 gives a margin of 5 around an arrow of 10.
  const float inset = h / 4, a = h / 2;
  if (c.flags & kMenuEnabled) {
    const uint32_t arrows = (c.flags & kMenuHasFocus) ? kCrimson : kBlack;
    DrawMenuQuad(kCrimson, nullptr, x + h, y, fill, h);
    DrawMenuFrame(kBlack, x, y, w, h);
    DrawMenuFrame(kBlack, x + h, y, w - 2 * h, h);
    DrawMenuArrow(kArrowLeft, arrows, x + inset, y + inset, a, a);
    DrawMenuArrow(kArrowRight, arrows, x + w - h + inset, y + inset, a, a);
    return;
  }
  DrawMenuArrow(kArrowLeft, kDimGrey, x + inset, y + inset, a, a);
  DrawMenuArrow(kArrowRight, kDimGrey, x + w - h + inset, y + inset, a, a);
  DrawMenuQuad(0x7F707070u, nullptr, x + h, y, fill, h);
  DrawMenuFrame(kDimGrey, x, y, w, h);
  DrawMenuFrame(kDimGrey, x + h, y, w - 2 * h, h);
}

}  // namespace

// ---- slider ----

C_menu_slider::C_menu_slider(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  // Set whatever the record says, because HandleInput gives keys and clicks only to the focused
  // control.
  flags |= kMenuFocusable;
}

C_menu_slider::C_menu_slider(const C_menu_slider& source, S_clone_tag tag)
    : C_menu_control(source, tag), value(source.value) {
  flags |= kMenuFocusable;
}

void C_menu_slider::SetFloat(float v) {
  // Not clamped: a value outside 0..1 would draw the fill beyond the track.
  value = v;
  Refresh();
}

int32_t C_menu_slider::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t ms) {
  // HandleInput calls this each frame while a button is down, so dragging is followed and a held
  // arrow keeps moving. The hit test is needed because a control that captures the mouse also gets
  // clicks outside itself.
  if (!(buttons & kLeftHeld) || !HitTest(static_cast<float>(px), static_cast<float>(py))) return 0;
  const int32_t d = TrackOffset(*this, px);
  const float track = width - 2 * height;
  // Scaling by the frame time keeps the speed independent of the frame rate: 16 ms moves 0.032.
  const float step = static_cast<float>(ms) * kArrowRate;
  // Left of the track steps down, right of it steps up, and on it the value jumps to the cursor:
  // width 240 and height 20 leave a track of 200, so an offset of 50 gives 0.25.
  if (d < 0)
    value = std::max(value - step, 0.0f);
  else if (static_cast<float>(d) > track)
    value = std::min(value + step, 1.0f);
  else
    value = track > 0 ? static_cast<float>(d) / track : 0.0f;  // a track of no length: the start
  Refresh();
  return id;
}

int32_t C_menu_slider::OnKey(uint32_t, int32_t key) {
  if (key == kKeyLeft)
    value = std::max(value - 0.1f, 0.0f);
  else if (key == kKeyRight)
    value = std::min(value + 0.1f, 1.0f);
  else
    return 0;
  // Reached at either end too, so Left at 0 still returns the id and does not move the focus.
  Refresh();
  return id;
}

void C_menu_slider::Draw(uint32_t) { DrawSlider(*this, (width - 2 * height) * value); }

// ---- integer slider ----

C_menu_int_slider::C_menu_int_slider(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
}

C_menu_int_slider::C_menu_int_slider(const C_menu_int_slider& source, S_clone_tag tag)
    : C_menu_control(source, tag),
      minimum(source.minimum),
      maximum(source.maximum),
      value(source.value) {
  flags |= kMenuFocusable;
}

void C_menu_int_slider::SetInt(int32_t v) {
  value = v;
  Refresh();
}

void C_menu_int_slider::SetIntRange(int32_t min, int32_t max) {
  // The value is left alone even if it now lies outside the range, unlike in the counter, so a
  // caller that narrows the range also sets the value.
  minimum = min;
  maximum = max;
}

int32_t C_menu_int_slider::OnClick(int32_t px, int32_t py, int32_t, uint32_t buttons, int32_t) {
  if (!(buttons & kLeftHeld) || !HitTest(static_cast<float>(px), static_cast<float>(py))) return 0;
  const int32_t d = TrackOffset(*this, px);
  const float track = width - 2 * height;
  if (d < 0) {
    // Testing the press and not the hold gives one step per click, with no repeat.
    if ((buttons & kLeftPressed) && value > minimum) --value;
  } else if (static_cast<float>(d) > track) {
    if ((buttons & kLeftPressed) && value < maximum) ++value;
  } else {
    // The subtraction is done in 64 bits because the full int32 range would overflow. For 0..10 on
    // a track of 200, an offset of 50 gives 2.5, which llround takes to 3. The clamp matters near
    // INT32_MAX, where float rounding can land one above it.
    const float span = static_cast<float>(static_cast<int64_t>(maximum) - minimum);
    const float at = track > 0 ? span * static_cast<float>(d) / track : 0.0f;
    value = static_cast<int32_t>(
        std::clamp<int64_t>(std::llround(at + static_cast<float>(minimum)), INT32_MIN, INT32_MAX));
  }
  Refresh();
  return id;
}

int32_t C_menu_int_slider::OnKey(uint32_t, int32_t key) {
  // The inequalities also catch a value SetInt left outside the range: 12 in 0..10 goes to 0 on
  // Right.
  if (key == kKeyLeft)
    value = value <= minimum ? maximum : value - 1;
  else if (key == kKeyRight)
    value = value >= maximum ? minimum : value + 1;
  else
    return 0;
  Refresh();
  return id;
}

void C_menu_int_slider::Draw(uint32_t) {
  const int64_t span = static_cast<int64_t>(maximum) - minimum;
  // An empty range draws no fill instead of dividing by zero.
  const float part = span != 0 ? static_cast<float>(static_cast<int64_t>(value) - minimum) /
                                     static_cast<float>(span)
                               : 0.0f;
  DrawSlider(*this, (width - 2 * height) * part);
}

// ---- counter and integer field ----

C_menu_counter::C_menu_counter(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
  // A constructor can't reach a derived override, so C_menu_int_edit formats again in its own.
  C_menu_counter::Format();
}

C_menu_counter::C_menu_counter(const C_menu_counter& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
  C_menu_counter::Format();
}

void C_menu_counter::Format() {
  const int32_t v = static_cast<int32_t>(value);
  if (!text)
    shown[0] = 0;
  else
    FormatMenuInts(shown, sizeof shown, text, "%u", &v, 1);
}

void C_menu_counter::SetIntRange(int32_t min, int32_t max) {
  minimum = static_cast<uint32_t>(min);
  maximum = static_cast<uint32_t>(max);
  // The lower bound is applied last, so it wins if the two are ever crossed.
  value = std::max(std::min(value, maximum), minimum);
  Format();
}

void C_menu_counter::SetInt(int32_t v) {
  // The comparison is unsigned, so a negative argument counts as huge: -1 in 0..99 gives 99.
  value = std::max(std::min(static_cast<uint32_t>(v), maximum), minimum);
  Format();
}

int32_t C_menu_counter::OnClick(int32_t px, int32_t, int32_t wheel, uint32_t buttons, int32_t) {
  if (wheel) {
    // Each full 120 of wheel is one step. The sum is signed 64-bit so that going below 0 clamps to
    // the minimum instead of wrapping round to a huge value.
    const int64_t moved = static_cast<int64_t>(value) + wheel / 120;
    value = static_cast<uint32_t>(std::max<int64_t>(std::min<int64_t>(moved, maximum), minimum));
  } else if (buttons & kLeftReleased) {
    // Acts on release, so a held button steps once. With x 100 and width 80, a cursor at 141 adds
    // and one at 140 subtracts.
    if (static_cast<float>(px) > x + width / 2) {
      if (value < maximum) ++value;
    } else if (value > minimum) {
      --value;
    }
  } else {
    return 0;
  }
  Format();
  return id;
}

int32_t C_menu_counter::OnKey(uint32_t, int32_t key) {
  // Left and Right are not handled here, so they move the focus, unlike on the sliders. At a limit
  // the value stays, but the id is still returned.
  switch (key) {
    case 12:
    case 74:
      if (value > minimum) --value;
      break;
    case 13:
    case 28:
    case 57:
    case 78:
    case 156:
      if (value < maximum) ++value;
      break;
    default: return 0;
  }
  Format();
  return id;
}

uint32_t C_menu_counter::Colour(uint32_t draw_flags) const {
  // The enabled state comes from the flags passed in, the mark from the control's own; grey wins
  // over red.
  if (!(draw_flags & kMenuEnabled)) return kGrey;
  return (flags & kMenuMark3) ? kRed : kBlack;
}

uint32_t C_menu_counter::TextFlags() const { return MenuItemTextFlags(*this); }

void C_menu_counter::Draw(uint32_t draw_flags) {
  const uint32_t colour = Colour(draw_flags);
  const int font = static_cast<int>(flags & kMenuFontMask);
  g_hud.DrawText(shown, x, y, width, height, colour, TextFlags(), font);
  g_hud.DrawText("-", x, y, width, height, colour, 0, font);
  g_hud.DrawText("+", x, y, width, height, colour, kTextRight, font);
}

C_menu_int_edit::C_menu_int_edit(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_counter(record, parent_control) {
  C_menu_int_edit::Format();
}

C_menu_int_edit::C_menu_int_edit(const C_menu_int_edit& source, S_clone_tag tag)
    : C_menu_counter(source, tag) {
  C_menu_int_edit::Format();
}

void C_menu_int_edit::Format() {
  // The control's text is ignored here, and the value is shown as signed.
  const int32_t v = static_cast<int32_t>(value);
  FormatMenuInts(shown, sizeof shown, "%d", "%d", &v, 1);
}

void C_menu_int_edit::Draw(uint32_t draw_flags) {
  DrawMenuFrame(kBlack, x, y, width, height);
  // The strip is only drawn: clicks are still split at the middle of the whole field.
  DrawMenuQuad(kBlack, nullptr, x + width - 10, y, 10, height);
  g_hud.DrawText(shown, x, y, width, height, Colour(draw_flags), TextFlags(),
                 static_cast<int>(flags & kMenuFontMask));
}
