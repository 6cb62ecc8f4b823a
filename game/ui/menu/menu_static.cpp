/*
 * Draws and updates the simple parts of a menu screen: texts, shapes, pictures, a progress bar and
 * a window that scrolls. Setters such as SetInt, SetText and SetImage prepare what a control
 * shows, and its Draw passes that state to g_hud or the menu drawing helpers. The scroll window
 * keeps a target and a current offset: focus changes move the target, Tick eases current after it,
 * and GetOrigin subtracts current from the children's origin. Clipping is shared state, so a
 * viewport set by one Draw also holds for controls drawn later, until another call replaces it.
 */
#include "game/ui/menu/menu_static.h"
#include "game/ui/menu/menu_palette.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph.h"

namespace {

using namespace menu_palette;

constexpr uint32_t kStaticWhite = 0xFFFFFFFFu;
constexpr float kScrollBarUnits = 20.0f;

int MenuFont(uint32_t own_flags) { return static_cast<int>(own_flags & kMenuFontMask); }

void DrawOneLine(const C_menu_control& c, const char* text) {
  g_hud.DrawText(text, c.x, c.y, c.width, c.height, MenuTextColour(c.flags), MenuTextAlign(c.flags),
                 MenuFont(c.flags));
}

// Copies at most 255 characters and terminates.
void CopyText(char (&buffer)[256], const char* value) {
  size_t n = 0;
  if (value)
    while (n < sizeof buffer - 1 && value[n]) ++n;
  if (n) std::memcpy(buffer, value, n);
  buffer[n] = 0;
}

// One integer field of a format, checked; false for anything else.
bool ReadIntField(const char*& at, char (&conversion)[8]) {
  size_t n = 0;
  // The longest accepted field is '%', one flag, two digits, the letter and the zero: six
  // characters in a buffer of eight.
  conversion[n++] = '%';
  if (*at && std::strchr("-0+ ", *at)) conversion[n++] = *at++;
  for (int digits = 0; *at >= '0' && *at <= '9'; ++digits) {
    if (digits == 2) return false;
    conversion[n++] = *at++;
  }
  if (*at != 'd' && *at != 'i' && *at != 'u') return false;
  conversion[n++] = *at++;
  conversion[n] = 0;
  return true;
}

// False (and out cut short) when the format is not one of integer fields.
bool TryFormat(char* out, size_t size, const char* format, const int32_t* values, size_t count) {
  size_t used = 0, field = 0;
  // Cuts a piece to the room left and keeps one byte for the terminator, so size must be at least
  // 1 or the subtraction would wrap.
  auto put = [&](const char* piece, size_t len) {
    const size_t room = size - 1 - used;
    len = std::min(len, room);
    std::memcpy(out + used, piece, len);
    used += len;
  };
  for (const char* at = format; *at;) {
    if (*at != '%') {
      put(at++, 1);
      continue;
    }
    ++at;
    if (*at == '%') {
      put(at++, 1);
      continue;
    }
    char conversion[8];
    // A field beyond the values given fails here, before values is read past its end; values left
    // over are ignored.
    if (field == count || !ReadIntField(at, conversion)) return false;
    char number[24];
    // 'u' reads the value as unsigned, so -1 prints as 4294967295. snprintf returns the length it
    // wanted, so "%99d" gives 99 and is cut below to the 23 characters that number holds.
    const int len =
        conversion[std::strlen(conversion) - 1] == 'u'
            ? std::snprintf(number, sizeof number, conversion,
                            static_cast<unsigned>(static_cast<uint32_t>(values[field])))
            : std::snprintf(number, sizeof number, conversion, static_cast<int>(values[field]));
    ++field;
    if (len > 0) put(number, std::min(static_cast<size_t>(len), sizeof number - 1));
  }
  out[used] = 0;
  return true;
}

}  // namespace

uint32_t MenuTextColour(uint32_t own_flags) {
  const bool mark2 = own_flags & kMenuMark2, mark1 = own_flags & kMenuMark1;
  if (mark2) return mark1 ? kBlack : 0xFFFFFF00u;
  return mark1 ? kStaticWhite : kGrey;
}

uint32_t MenuTextAlign(uint32_t own_flags) {
  if (own_flags & kMenuTextCentre) return kTextCentre;
  if (own_flags & kMenuTextRight) return kTextRight;
  return 0;
}

void FormatMenuInts(char* out, size_t size, const char* format, const char* fallback,
                    const int32_t* values, size_t count) {
  if (!out || size == 0) return;
  out[0] = 0;
  // A rejected format may leave characters in out without a terminator; the fallback starts again
  // at the first byte and overwrites them.
  if (format && TryFormat(out, size, format, values, count)) return;
  TryFormat(out, size, fallback, values, count);
}

// ---- group, clip reset ----

void C_menu_group::GetOrigin(float& out_x, float& out_y) const {
  // Asks up through the parent, so the group's own x and y shift nothing for its children; they
  // count only for a group without a parent.
  if (parent) return parent->GetOrigin(out_x, out_y);
  out_x = x;
  out_y = y;
}

void C_menu_group::Draw(uint32_t) {
  DrawMenuFrame(0x7F00FF7Fu, x, y, width, height);
  if (text) g_hud.DrawText(text, x, y, width, height, 0xFF00FF7Fu, 0, 0);
}

void C_menu_clip_reset::Draw(uint32_t) { SetMenuViewportWholeScreen(); }

// ---- scroll window ----

C_menu_scroll_window::C_menu_scroll_window(const S_mnu_record& record,
                                           C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuCapturesMouse | kMenuFocusable;
  Reset();
}

C_menu_scroll_window::C_menu_scroll_window(const C_menu_scroll_window& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  Reset();
}

void C_menu_scroll_window::Reset() {
  range = 100.0f;
  target = 0.0f;
  current = 0.0f;
  bar_width = kScrollBarUnits * g_menu_scale.x;
}

void C_menu_scroll_window::ClampTarget() {
  // std::clamp needs a lower bound no higher than the upper one, and range is a public field, so a
  // negative range counts as 0.
  target = std::clamp(target, 0.0f, std::max(range, 0.0f));
}

void C_menu_scroll_window::GetOrigin(float& out_x, float& out_y) const {
  out_x = x;
  // Scrolling down raises current, which moves the children up: with y 50 and current 30 their
  // origin is 20.
  out_y = y - current;
}

bool C_menu_scroll_window::HitTest(float px, float py) const {
  return px >= x + width - bar_width && px <= x + width && py >= y && py <= y + height;
}

void C_menu_scroll_window::SetFloat(float value) {
  target = value;
  ClampTarget();
}

void C_menu_scroll_window::SetFloatRange(float, float max) {
  range = std::max(max, 0.0f);
  ClampTarget();
  current = target;
}

void C_menu_scroll_window::GetPair(float& out_a, float& out_b) const {
  out_a = 0.0f;
  out_b = range;
}

void C_menu_scroll_window::Tick(int32_t ms) {
  const float step = static_cast<float>(ms);
  if (current < target)
    current = std::min(current + step, target);
  else if (current > target)
    current = std::max(current - step, target);
  for (C_menu_control* child : children) {
    // Brings the first focused child that can take focus into view by moving target only, so the
    // movement shows from the next Tick on. With height 100 and target 0, a child at 150 that is
    // 20 high sets target to 70, which puts its lower edge at the bottom of the window.
    if (!(child->flags & kMenuHasFocus) || !child->CanTakeFocus()) continue;
    if (target > child->rel_y)
      SetFloat(child->rel_y);
    else if (target + height < child->rel_y + child->height)
      SetFloat(child->rel_y + child->height - height);
    break;
  }
}

void C_menu_scroll_window::Draw(uint32_t) {
  const float bar = bar_width;
  // The thumb travels the height less three bars, for two arrows and itself. With height 200, bar
  // 20, range 100 and current 50, d is 70 and the thumb lies 90 to 110 below the top. A range of 5
  // or less keeps it at the top and avoids dividing by zero.
  const float d = range > 5.0f ? (height - 3.0f * bar) * (current / range) : 0.0f;
  const float bx = x + width - bar;
  DrawMenuQuad(kGrey, nullptr, bx, y + bar + d, bar, bar);
  DrawMenuFrame(kBlack, bx, y, bar, height);
  DrawMenuFrame(kBlack, bx, y + bar, bar, height - 2.0f * bar);
  const uint32_t arrows = (flags & kMenuHasFocus) ? kRed : kGrey;
  DrawMenuArrow(kArrowUp, arrows, x + width - 0.75f * bar, y + 0.25f * bar, 0.5f * bar, 0.5f * bar);
  DrawMenuArrow(kArrowDown, arrows, x + width - 0.75f * bar, y + height - 0.75f * bar, 0.5f * bar,
                0.5f * bar);
  // Clips what follows to the box inside its one-pixel border and left of the bar. It comes last
  // because the bar drawn above lies outside this viewport.
  SetMenuViewportOver(x + 1.0f, y + 1.0f, width - bar - 2.0f, height - 2.0f);
}

int32_t C_menu_scroll_window::OnClick(int32_t, int32_t py, int32_t, uint32_t buttons, int32_t ms) {
  if (!(buttons & kLeftHeld)) return 0;
  const float bar = bar_width;
  const float d = static_cast<float>(py) - y;
  if (d < bar)
    target = std::max(target - static_cast<float>(ms), 0.0f);
  else if (d > height - bar)
    target = std::min(target + static_cast<float>(ms), range);
  else {
    // The inverse of the thumb position in Draw, with the thumb's middle under the cursor: height
    // 200, bar 20, range 100 and a click 100 below the top give 70 / 140 * 100 = 50.
    target = (d - 1.5f * bar) / (height - 3.0f * bar) * range;
    ClampTarget();
  }
  // Skips the easing of Tick, so the content follows the mouse at once.
  current = target;
  return 0;
}

int32_t C_menu_scroll_window::OnKey(uint32_t, int32_t key) {
  if (key == kKeyUp)
    target -= bar_width;
  else if (key == kKeyDown)
    target += bar_width;
  else
    return 0;
  ClampTarget();
  current = target;
  return 0;
}

// ---- texts ----

void C_menu_static_text::Draw(uint32_t) {
  if (text)
    g_hud.DrawTextLines(text, x, y, width, height, MenuTextColour(flags), MenuTextAlign(flags),
                        MenuFont(flags));
}

C_menu_buffered_text::C_menu_buffered_text(const S_mnu_record& record,
                                           C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {}

C_menu_buffered_text::C_menu_buffered_text(const C_menu_buffered_text& source, S_clone_tag tag)
    : C_menu_control(source, tag) {}

void C_menu_buffered_text::SetText(const char* value) {
  CopyText(buffer, value);
  text = buffer;
}

void C_menu_buffered_text::Draw(uint32_t) {
  if (text) DrawOneLine(*this, text);
}

C_menu_number_text::C_menu_number_text(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {}

C_menu_number_text::C_menu_number_text(const C_menu_number_text& source, S_clone_tag tag)
    : C_menu_control(source, tag) {}

void C_menu_number_text::SetInt(int32_t value) {
  FormatMenuInts(formatted, sizeof formatted, text, "%d.", &value, 1);
}

void C_menu_number_text::Draw(uint32_t) { DrawOneLine(*this, formatted); }

void C_menu_time_text::SetInt(int32_t ms) {
  // Unsigned division keeps the parts from going negative. 61005 ms gives 1, 1 and 5, which the
  // fallback shows as "1:01:005".
  const uint32_t u = static_cast<uint32_t>(ms);
  const int32_t parts[3] = {static_cast<int32_t>(u / 60000u), static_cast<int32_t>(u / 1000u % 60u),
                            static_cast<int32_t>(u % 1000u)};
  FormatMenuInts(formatted, sizeof formatted, text, "%d:%02d:%03d", parts, 3);
}

// ---- shapes, clipping, pictures ----

void C_menu_line::Draw(uint32_t) {
  DrawMenuLine((flags & kMenuMark1) ? kRed : kBlack, x, y, width, height);
}

void C_menu_rect::Draw(uint32_t) {
  const bool mark1 = flags & kMenuMark1;
  if (flags & kMenuMark2)
    DrawMenuQuad(mark1 ? kStaticWhite : kBlack, nullptr, x, y, width, height);
  else if (mark1)
    DrawMenuQuad(0x7F000000u, nullptr, x, y, width, height);
  else
    DrawMenuFrame(kBlack, x, y, width, height);
}

void C_menu_clip::Draw(uint32_t) { SetMenuViewportOver(x, y, width, height); }

C_menu_picture::~C_menu_picture() {
  if (texture) texture->Release();
}

void C_menu_picture::SetImage(const char* file_name) {
  // The control owns one reference, so the old texture is released before the pointer is replaced.
  // Without g_ygraph or after a failed load the pointer stays null, which Draw and the destructor
  // both check.
  if (texture) texture->Release();
  texture = nullptr;
  if (g_ygraph && g_ygraph->LoadTexture(file_name, nullptr, 2, &texture) != 0) texture = nullptr;
}

void C_menu_picture::Draw(uint32_t) {
  if (texture) DrawMenuQuad(kStaticWhite, texture, x, y, width, height);
}

void C_menu_progress_bar::Draw(uint32_t) {
  DrawMenuQuadPart(0x5F7F7F7Fu, g_menu_resources.bar, x, y, width, height, 1.0f);
  DrawMenuQuadPart(kRed, g_menu_resources.bar, x, y, width, height, fraction);
}

// ---- text box ----

C_menu_text_box::C_menu_text_box(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  Wrap(text);
}

C_menu_text_box::C_menu_text_box(const C_menu_text_box& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  Wrap(text);
}

void C_menu_text_box::SetText(const char* value) {
  text = value;
  Wrap(value);
}

void C_menu_text_box::SetTextId(int32_t new_id) {
  // An id without a text leaves the box showing what it showed.
  if (const char* text = g_text_db.FindText(static_cast<uint32_t>(new_id))) Wrap(text);
}

void C_menu_text_box::Wrap(const char* source) {
  line_count = 0;
  wrapped[0] = 0;
  if (!source) return;
  line_count = 1;
  size_t used = 0;
  // If the break falls at the space, "ab cd" becomes "ab~cd~" with line_count 2. The space or '~'
  // at a break is dropped, while a break inside a word keeps its character for the next line. Each
  // pass has to consume something, or the loop would not end.
  for (const char* start = source;;) {
    const char* brk = g_hud.FindLineBreak(start, width, height, 1);
    // A box too narrow for even one character still takes one per line.
    if (brk == start && *brk && *brk != ' ' && *brk != '~') ++brk;
    const size_t len = static_cast<size_t>(brk - start);
    // used counts the '~' separators too. The 3000 limit leaves room in the 4096 bytes for the '~'
    // and zero written after this check; the rest of a longer text is dropped.
    if (used + len > kUsedBytes) break;
    std::memcpy(wrapped + used, start, len);
    used += len;
    wrapped[used++] = '~';
    wrapped[used] = 0;
    if (!*brk) break;
    start = (*brk == ' ' || *brk == '~') ? brk + 1 : brk;
    ++line_count;
  }
}

void C_menu_text_box::Draw(uint32_t) {
  if (flags & kMenuMark2)
    g_hud.DrawTextLines(wrapped, x, y, width, height, 0xFFBE002Cu, kTextCentre, 1);
  else
    g_hud.DrawTextLines(wrapped, x, y, width, height, kStaticWhite, 0, 0);
}
