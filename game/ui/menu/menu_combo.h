// The combo box ("comb"): shows the selected entry of a list the screen
// hands over and opens the drop-down screen "combomenu" below itself; the
// drop-down's frame ("cmbw") holds one row per entry. When the drop-down
// closes, the owning screen gets the combo's id as a command, chosen or not.
#pragma once

#include <vector>

#include "game/ui/menu/menu_control.h"
#include "game/ui/menu_screen.h"

struct S_menu_combo_entry {
  const char* text = nullptr;
  int32_t value = 0;
};
using MenuComboEntries = std::vector<S_menu_combo_entry>;

class C_menu_combo : public C_menu_control {
public:
  C_menu_combo(const S_mnu_record& record, C_menu_control* parent);
  C_menu_combo(const C_menu_combo& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("comb"); }
  // A MenuComboEntries; the first entry becomes the selected one.
  void SetItems(const void* items) override;
  const void* GetItems() const override { return entries; }
  // The first entry with the value, or none.
  void SetInt(int32_t value) override;
  // The selected entry's value, or -1.
  int32_t GetInt() const override;
  // The selected entry's text, or null.
  const char* GetText() const override;
  void Draw(uint32_t draw_flags) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;

  const MenuComboEntries* entries = nullptr;  // the screen's
  int32_t selected = -1;                      // index into entries, -1 none

private:
  void OpenDropDown();
};

// "cmbw": the drop-down's paper; its rows are clipped to it.
class C_menu_combo_frame : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  C_menu_combo_frame(const C_menu_combo_frame& source, S_clone_tag tag)
      : C_menu_control(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("cmbw"); }
  bool IsContainer() const override { return true; }
  void Draw(uint32_t draw_flags) override;
};

// The drop-down: control 2 covers the screen (a click on it closes), control
// 1 is the frame and control 1000 the row copied once per entry.
class C_combo_menu_screen : public C_menu_screen {
public:
  C_combo_menu_screen(C_menu_combo* combo, const MenuComboEntries* entries)
      : combo_(combo), entries_(entries) {}
  const char* GetName() override { return "combomenu"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnClose() override;

private:
  C_menu_combo* combo_;
  const MenuComboEntries* entries_;
};
