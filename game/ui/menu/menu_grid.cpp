/*
 * Shows a table of text cells that scrolls vertically behind a bar at its right edge. Both
 * constructors build a default table through SetGrid, which sizes rows and columns from the box
 * and works out how far the rows overflow it. Clicks on the bar and the arrow keys move one scroll
 * position, and drawing and the children's origin both subtract it, so cells and child controls
 * move together.
 */
#include "game/ui/menu/menu_grid.h"
#include "game/ui/menu/menu_palette.h"

#include <algorithm>
#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "platform/ygraph.h"

namespace {

using namespace menu_palette;

constexpr float kKeyStep = 10.0f;
// 0x0F is the font, 0x40 right and 0x80 centred alignment.
constexpr uint32_t kCellFlagMask = 0xCF;  // font and alignment, not visible or enabled

}  // namespace

C_menu_grid::C_menu_grid(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  Setup();
}

C_menu_grid::C_menu_grid(const C_menu_grid& source, S_clone_tag tag) : C_menu_control(source, tag) {
  Setup();
}

// Used for clones too, so a clone starts with a fresh 5 by 5 grid, not the source's cells.
void C_menu_grid::Setup() {
  flags |= kMenuCapturesMouse | kMenuFocusable;
  scroll_position = 0.0f;
  SetGrid(5, 5, 20.0f, 0xFF7FFF7Fu);
  bar_width = 20.0f * g_menu_scale.x;
}

// Replaces all cells, so earlier contents are lost. Cells lie row by row: row r, column c is at r
// * columns + c.
void C_menu_grid::SetGrid(uint32_t new_rows, uint32_t new_columns, float row_height,
                          uint32_t colour) {
  rows = new_rows;
  columns = new_columns;
  column_widths.assign(columns, columns ? width / static_cast<float>(columns) : 0.0f);
  row_heights.assign(rows, g_menu_scale.y * row_height);
  S_menu_grid_cell cell;
  if (text) {
    std::strncpy(cell.text, text, sizeof cell.text - 1);
    cell.text[sizeof cell.text - 1] = 0;
  }
  cell.colour = colour;
  cell.height = g_menu_scale.y * row_height;
  cell.flags = flags & kCellFlagMask;
  cells.assign(static_cast<size_t>(rows) * columns, cell);
  float total = 0.0f;
  for (float rh : row_heights) total += rh;
  // Five rows of 20 in a box 60 high give 40 to scroll; in a box 150 high the result is -50,
  // meaning everything fits.
  scroll_range = total - height;
}

void C_menu_grid::ClampPosition() {
  // The lower limit comes last, so a negative range ends at 0.
  scroll_position = std::max(std::min(scroll_position, scroll_range), 0.0f);
}

void C_menu_grid::GetOrigin(float& out_x, float& out_y) const {
  out_x = x;
  out_y = y - scroll_position;
}

// Only the bar's strip takes the mouse, not the cells.
bool C_menu_grid::HitTest(float px, float py) const {
  return px >= x + width - bar_width && px <= x + width && py >= y && py <= y + height;
}

int32_t C_menu_grid::OnClick(int32_t, int32_t py, int32_t, uint32_t buttons, int32_t) {
  if (!(buttons & kLeftHeld)) return 0;
  // The thumb's travel: the height less a square at each end and the thumb itself.
  const float track = height - 3.0f * bar_width;
  if (track > 0.0f) {
    // The 1.5 bars, end square plus half a thumb, centre the thumb on the cursor. With y = 0,
    // height 200 and bar 20 the track is 140, and a click at 100 gives 70 / 140, half the range.
    scroll_position = (static_cast<float>(py) - y - 1.5f * bar_width) / track * scroll_range;
    ClampPosition();
  }
  return 0;
}

int32_t C_menu_grid::OnKey(uint32_t, int32_t key) {
  if (key == kKeyUp)
    scroll_position -= kKeyStep;
  else if (key == kKeyDown)
    scroll_position += kKeyStep;
  else
    return 0;
  ClampPosition();
  return 0;
}

void C_menu_grid::Draw(uint32_t) {
  const float bar = bar_width;
  float cw = width;
  // Also keeps the thumb's division below away from zero.
  if (scroll_range > 0.0f) {
    cw = width - bar;
    const uint32_t thumb = (flags & kMenuHasFocus) ? 0xFFFF0000u : 0xFF7F7F7Fu;
    DrawMenuQuad(thumb, nullptr, x + width - bar,
                 y + bar + (height - 3.0f * bar) * scroll_position / scroll_range, bar, bar);
    DrawMenuFrame(kBlack, x + width - bar, y, bar, height);
    DrawMenuFrame(kBlack, x + width - bar, y + bar, bar, height - 2.0f * bar);
    SetMenuViewportOver(x, y, width - bar, height + 1.0f);
  } else {
    SetMenuViewportOver(x, y, width + 1.0f, height + 1.0f);
  }
  const float first_top = y - scroll_position;

  if (flags & kMenuMark1) {
    float top = first_top;
    for (uint32_t r = 0; r < rows; ++r) {
      if (r & 1) DrawMenuQuad(0x7F7F7F7Fu, nullptr, x, top, cw, row_heights[r]);
      top += row_heights[r];
    }
  }
  if (flags & kMenuMark2) {
    DrawMenuFrame(kBlack, x, y, width, height);
    float top = first_top;
    // Adding to r instead of subtracting from rows avoids unsigned wrap-around with no rows.
    for (uint32_t r = 0; r + 1 < rows; ++r) {
      top += row_heights[r];
      DrawMenuLine(kBlack, x, top, cw, 0.0f);
    }
    float left = x;
    for (uint32_t c = 0; c + 1 < columns; ++c) {
      left += column_widths[c];
      DrawMenuLine(kBlack, left, y, 0.0f, height);
    }
  }

  float left = x;
  for (uint32_t c = 0; c < columns && left <= x + cw; ++c) {
    const float column_width = column_widths[c];
    // A column that crosses the right limit is clipped to what is left, while its text is still
    // aligned in the full width.
    const float strip = std::min(column_width, x + cw - left);
    if (strip < 2.0f) break;
    SetMenuViewportOver(left, y, strip, height);
    float top = first_top;
    for (uint32_t r = 0; r < rows; ++r) {
      const float rh = row_heights[r];
      if (top > y + height) break;
      // Rows above the box are skipped but still counted into top.
      if (top + rh >= y) {
        const S_menu_grid_cell& cell = cells[static_cast<size_t>(r) * columns + c];
        const int font = static_cast<int>(cell.flags & kMenuFontMask);
        const uint32_t align = (cell.flags & 0x80)   ? kTextCentre
                               : (cell.flags & 0x40) ? kTextRight
                                                     : 0u;
        g_hud.DrawText(cell.text, left, top, column_width, cell.height, cell.colour, align, font);
      }
      top += rh;
    }
    left += column_width;
  }
  // Otherwise whatever is drawn next would stay clipped to the last column.
  SetMenuViewportWholeScreen();
}
