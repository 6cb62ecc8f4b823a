/*
 * Keeps the typed text in the edit field's own buffer, apart from the base's text pointer, which
 * only seeds it at creation. Typing and Backspace work at the end of the buffer, and drawing puts
 * the caret there.
 */
#include "game/ui/menu/menu_edit.h"
#include "game/ui/menu/menu_palette.h"

#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/ygraph.h"

namespace {

using namespace menu_palette;
}  // namespace

C_menu_edit::C_menu_edit(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
  Fill(text);
}

C_menu_edit::C_menu_edit(const C_menu_edit& source, S_clone_tag tag) : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
  Fill(text);
}

void C_menu_edit::Fill(const char* value) {
  buffer[0] = 0;
  // strncat adds a terminator after at most max_length characters, so 63 just fills the 64 bytes.
  if (value) std::strncat(buffer, value, max_length);
}

void C_menu_edit::SetText(const char* value) { Fill(value); }

void C_menu_edit::SetInt(int32_t n) {
  // Negative lengths also give 63.
  max_length = n >= 0 && n < 64 ? static_cast<uint32_t>(n) : kMaxLength;
  buffer[max_length] = 0;
}

int32_t C_menu_edit::OnKey(uint32_t, int32_t key) {
  const size_t len = std::strlen(buffer);
  if (key == kKeyBackspace) {
    if (len > 0) buffer[len - 1] = 0;
    return 0;
  }
  // Stopping at max_length keeps room for the new terminator: at length 62 it lands in the last
  // byte.
  if (len >= max_length || !g_ygraph) return 0;
  const int32_t c = g_ygraph->GetChar(key);
  if (c >= 32 && c < 256) {
    buffer[len] = static_cast<char>(c);
    buffer[len + 1] = 0;
  }
  return 0;
}

void C_menu_edit::Draw(uint32_t draw_flags) {
  // DrawText returns where the text ended, which places the caret.
  const float end =
      g_hud.DrawText(buffer, x, y, width, height, kBlack, kTextCentre | kTextShrinkFit, 0);
  if ((flags & kMenuHasFocus) && (draw_flags & kMenuDrawCaret))
    g_hud.DrawText("_", end, y, width, height, kBlack, 0, 0);
}

void C_menu_text_input::Draw(uint32_t) {
  DrawMenuFrame(0x7F00FF7Fu, x, y, width, height);
  if (text) g_hud.DrawText(text, x, y, width, height, 0xFF00FF7Fu, 0, 0);
}
