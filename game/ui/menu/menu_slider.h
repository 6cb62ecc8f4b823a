// The kinds that edit a number: the slider for a fraction 0..1, the integer
// slider, the counter (a value between "-" and "+", written with the
// control's text as the format) and the integer field. Every change gives
// the id as the command, so the screen reads the new value at once.
#pragma once

#include "game/ui/menu/menu_control.h"

// "slid": a fraction 0..1 on a track between two arrows.
class C_menu_slider : public C_menu_control {
public:
  C_menu_slider(const S_mnu_record& record, C_menu_control* parent);
  C_menu_slider(const C_menu_slider& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("slid"); }
  void SetFloat(float v) override;
  float GetFloat() const override { return value; }
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  void Draw(uint32_t draw_flags) override;

  float value = 0.5f;
};

// "sldi": an integer min..max on a track; the keys wrap around, the mouse
// does not.
class C_menu_int_slider : public C_menu_control {
public:
  C_menu_int_slider(const S_mnu_record& record, C_menu_control* parent);
  C_menu_int_slider(const C_menu_int_slider& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("sldi"); }
  void SetInt(int32_t v) override;
  int32_t GetInt() const override { return value; }
  void SetIntRange(int32_t min, int32_t max) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  void Draw(uint32_t draw_flags) override;

  int32_t minimum = 0, maximum = 10, value = 0;
};

// "iten": an unsigned value min..max stepped by keys, clicks on either half
// and the wheel; shown through the control's text as the format.
class C_menu_counter : public C_menu_control {
public:
  C_menu_counter(const S_mnu_record& record, C_menu_control* parent);
  C_menu_counter(const C_menu_counter& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("iten"); }
  void SetInt(int32_t v) override;
  int32_t GetInt() const override { return static_cast<int32_t>(value); }
  void SetIntRange(int32_t min, int32_t max) override;
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  void Draw(uint32_t draw_flags) override;

  uint32_t minimum = 0, maximum = 99, value = 0;
  char shown[64] = {};

protected:
  // The shown text from the value.
  virtual void Format();
  uint32_t Colour(uint32_t draw_flags) const;
  uint32_t TextFlags() const;
};

// "edin": the counter's behaviour in a framed field, written with "%d".
class C_menu_int_edit : public C_menu_counter {
public:
  C_menu_int_edit(const S_mnu_record& record, C_menu_control* parent);
  C_menu_int_edit(const C_menu_int_edit& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("edin"); }
  void Draw(uint32_t draw_flags) override;

protected:
  void Format() override;
};
