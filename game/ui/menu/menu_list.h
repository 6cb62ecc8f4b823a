// The kinds that present entries handed over by the screen (SetItems, the
// screen keeps owning them): the multi-select list with a scroll bar, the
// choice list that scrolls smoothly to the chosen entry, and the drag area
// that reports mouse drags.
#pragma once

#include <vector>

#include "game/ui/menu/menu_control.h"

// A row of a list.
struct S_menu_list_row {
  const char* text = nullptr;
  int32_t data = 0;  // the screen's own
  bool selected = false;
};
using MenuListRows = std::vector<S_menu_list_row>;
// The entries of a choice list.
using MenuChoiceEntries = std::vector<const char*>;

// "list": rows 15 pixels high, each selected or not by a click; a scroll bar
// 20 wide on the right.
class C_menu_list : public C_menu_control {
public:
  static constexpr float kRowHeight = 15.0f;
  static constexpr float kBar = 20.0f;

  C_menu_list(const S_mnu_record& record, C_menu_control* parent);
  C_menu_list(const C_menu_list& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("list"); }
  // A MenuListRows; the list flips their selected marks.
  void SetItems(const void* items) override;
  const void* GetItems() const override { return rows; }
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  void Draw(uint32_t draw_flags) override;

  MenuListRows* rows = nullptr;  // the screen's
  float scroll_range = 100.0f;
  float scroll_position = 0.0f;

private:
  void ClampPosition();
};

// "lstc": one entry chosen, shown on the third row next to a pointer once
// the list has scrolled to it (ten rows a second).
class C_menu_choice_list : public C_menu_control {
public:
  C_menu_choice_list(const S_mnu_record& record, C_menu_control* parent);
  C_menu_choice_list(const C_menu_choice_list& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("lstc"); }
  // A MenuChoiceEntries.
  void SetItems(const void* items) override;
  const void* GetItems() const override { return entries; }
  void SetInt(int32_t index) override;
  // The entry shown, which becomes the chosen one when the scroll arrives.
  int32_t GetInt() const override { return shown; }
  void Tick(int32_t ms) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  void Draw(uint32_t draw_flags) override;

  const MenuChoiceEntries* entries = nullptr;  // the screen's
  int32_t chosen = 0, shown = 0;
  float scroll_offset = 0.0f;
  float row_height = 0.0f;

private:
  void Reset();
};

// "vscr": while the left button is held on it, gives its id every frame
// with the drag speed (pixels per millisecond from the press) in GetPair.
class C_menu_drag_area : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  C_menu_drag_area(const C_menu_drag_area& source, S_clone_tag tag) : C_menu_control(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("vscr"); }
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  void GetPair(float& out_x, float& out_y) const override;

  // No press yet: a held button reports no speed.
  bool pressed = false;
  int32_t press_x = 0, press_y = 0;
  float speed_x = 0.0f, speed_y = 0.0f;
};
