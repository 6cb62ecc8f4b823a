/*
 * Keeps an image flag and a show/hide count that change independently. After two hides the count
 * is -2, so two shows are needed before the pointer is visible again.
 */
#include "platform/cursor.h"

namespace {
bool g_has_image = true;
int g_display_count = 0;
}  // namespace

void ClearCursorImage() { g_has_image = false; }
void RestoreCursorImage() { g_has_image = true; }

int ChangeCursorDisplayCount(bool show) {
  g_display_count += show ? 1 : -1;
  return g_display_count;
}

bool IsCursorVisible() { return g_has_image && g_display_count >= 0; }
int CursorDisplayCount() { return g_display_count; }

void ResetCursorState() {
  g_has_image = true;
  g_display_count = 0;
}
