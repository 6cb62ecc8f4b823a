// C_menu_grid ("grid"): a table of text cells with rows and columns of their
// own sizes, every other row shaded (mark 1), grid lines (mark 2) and a
// scroll bar like the scroll window's when the rows are taller than the
// box. A container: children placed in it scroll with the table.
#pragma once

#include <vector>

#include "game/ui/menu/menu_control.h"

struct S_menu_grid_cell {
  char text[64] = {};
  uint32_t colour = 0;
  float height = 0.0f;  // pixels
  uint32_t flags = 0;   // font in 0x0F, 0x40 right-aligned, 0x80 centred
};

class C_menu_grid : public C_menu_control {
public:
  C_menu_grid(const S_mnu_record& record, C_menu_control* parent);
  C_menu_grid(const C_menu_grid& source, S_clone_tag tag);

  uint32_t GetTag() const override { return MenuTag("grid"); }
  bool IsContainer() const override { return true; }
  void GetOrigin(float& out_x, float& out_y) const override;
  // Only the scroll bar.
  bool HitTest(float px, float py) const override;
  void SetFloat(float v) override { scroll_position = v; }
  float GetFloat() const override { return scroll_position; }
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  void Draw(uint32_t draw_flags) override;

  // Rebuilds the table: equal columns, rows of row_height menu units, every
  // cell the grid's own text in the colour.
  void SetGrid(uint32_t rows, uint32_t columns, float row_height, uint32_t colour);
  S_menu_grid_cell& Cell(uint32_t row, uint32_t column) { return cells[row * columns + column]; }

  uint32_t rows = 0, columns = 0;
  std::vector<S_menu_grid_cell> cells;  // row by row
  std::vector<float> row_heights;       // pixels
  std::vector<float> column_widths;     // pixels
  float scroll_range = 0.0f;
  float scroll_position = 0.0f;
  float bar_width = 0.0f;

private:
  void Setup();
  void ClampPosition();
};
