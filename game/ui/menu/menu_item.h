// The kinds that give their id as a command when activated: the item ("item":
// a line of text that gives its id on Enter, Space or keypad Enter, or when
// the left button is released on it; drawn underlined while it has the
// focus), the buffered item, the yes/no item, the button, the clickable
// container, the check box, the two text selectors and the status row of a
// list of participants. All but the status row are focusable from creation.
#pragma once

#include "game/ui/menu/menu_control.h"

class C_menu_item : public C_menu_control {
public:
  C_menu_item(const S_mnu_record& record, C_menu_control* parent);
  C_menu_item(const C_menu_item& source, S_clone_tag);

  uint32_t GetTag() const override { return MenuTag("item"); }
  void Draw(uint32_t draw_flags) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
};

// The text flags of the item kinds: underline while focused, centred or
// right-aligned by the own flags.
uint32_t MenuItemTextFlags(const C_menu_control& control);

// "itmm": an item showing a text of its own (up to 255 characters).
class C_menu_buffered_item : public C_menu_item {
public:
  using C_menu_item::C_menu_item;
  // Shows the source's text until its own SetText.
  C_menu_buffered_item(const C_menu_buffered_item& source, S_clone_tag tag)
      : C_menu_item(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("itmm"); }
  void SetText(const char* value) override;

  char buffer[256] = {};
};

// "rari": a label with "yes" or "no" right-aligned; the screen keeps the state.
class C_menu_yes_no_item : public C_menu_item {
public:
  C_menu_yes_no_item(const S_mnu_record& record, C_menu_control* parent);
  C_menu_yes_no_item(const C_menu_yes_no_item& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("rari"); }
  void SetBool(bool value) override;
  void Draw(uint32_t draw_flags) override;

  const char* state_text = nullptr;     // texts of the database: not owned
  const char* disabled_text = nullptr;  //
};

// "butt": an item coloured by marks 1 and 2.
class C_menu_button : public C_menu_item {
public:
  using C_menu_item::C_menu_item;
  C_menu_button(const C_menu_button& source, S_clone_tag tag) : C_menu_item(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("butt"); }
  void Draw(uint32_t draw_flags) override;
};

// "butc": an invisible container clicked as a whole (a release on it); keys
// do not activate it.
class C_menu_button_container : public C_menu_control {
public:
  C_menu_button_container(const S_mnu_record& record, C_menu_control* parent);
  C_menu_button_container(const C_menu_button_container& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("butc"); }
  bool IsContainer() const override { return true; }
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
};

// "chck": a box ticked or not before its label; every flip is a command.
class C_menu_check_box : public C_menu_control {
public:
  C_menu_check_box(const S_mnu_record& record, C_menu_control* parent);
  C_menu_check_box(const C_menu_check_box& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("chck"); }
  void SetBool(bool value) override { ticked = value; }
  bool GetBool() const override { return ticked; }
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  void Draw(uint32_t draw_flags) override;

  bool ticked = false;
};

// "bsel": steps through the texts of consecutive ids, first .. last, and
// round again. Until the screen gives the range it is the control's own
// text id alone.
class C_menu_text_selector : public C_menu_item {
public:
  C_menu_text_selector(const S_mnu_record& record, C_menu_control* parent);
  C_menu_text_selector(const C_menu_text_selector& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("bsel"); }
  void SetIntRange(int32_t first, int32_t last) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  void Draw(uint32_t draw_flags) override;

  uint32_t first_id = 0, last_id = 0;

private:
  int32_t Activate();
};

// "bslb": shows text A while off and text B while on. Until the screen
// gives the two ids both are the control's own text id.
class C_menu_toggle : public C_menu_item {
public:
  C_menu_toggle(const S_mnu_record& record, C_menu_control* parent);
  C_menu_toggle(const C_menu_toggle& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("bslb"); }
  void SetIntRange(int32_t a, int32_t b) override;
  void SetBool(bool value) override;
  bool GetBool() const override { return state; }
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  void Draw(uint32_t draw_flags) override;

  int32_t text_a = 0, text_b = 0;
  bool state = false;

private:
  int32_t Activate();
};

// "netp": a participant's row: two column texts, a status mark (mark 3
// ready, mark 5 waiting) and with mark 4 a close box; mark 2 makes it the
// grey heading. Focusable only when its record says so.
class C_menu_status_row : public C_menu_control {
public:
  C_menu_status_row(const S_mnu_record& record, C_menu_control* parent);
  C_menu_status_row(const C_menu_status_row& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("netp"); }
  // A 32-bit value of the screen's, carried in the pointer.
  void SetItems(const void* value) override;
  const void* GetItems() const override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  void Draw(uint32_t draw_flags) override;

  char column_a[80] = {}, column_b[80] = {};
  int32_t value = 0;
  const char* texts[4] = {};  // of ids 704 .. 707

private:
  void Reset();
};
