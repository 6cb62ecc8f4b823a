// The one-line edit field ("edit": the screen reads what was typed with
// GetControlText) and the text input ("tinp"), a green framed text.
#pragma once

#include "game/ui/menu/menu_control.h"

class C_menu_edit : public C_menu_control {
public:
  static constexpr uint32_t kMaxLength = 63;

  // Starts with the control's text.
  C_menu_edit(const S_mnu_record& record, C_menu_control* parent);
  // Starts with the text the source was created with, not what was typed.
  C_menu_edit(const C_menu_edit& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("edit"); }
  void SetText(const char* value) override;
  const char* GetText() const override { return buffer; }
  // The maximum length (63 for 64 and above); the text is cut to it.
  void SetInt(int32_t n) override;
  // Backspace removes, other keys type their character; never a command,
  // so Tab and the arrows still move the focus.
  int32_t OnKey(uint32_t modifiers, int32_t key) override;
  void Draw(uint32_t draw_flags) override;

  char buffer[64] = {};
  uint32_t max_length = kMaxLength;

private:
  void Fill(const char* value);
};

class C_menu_text_input : public C_menu_control {
public:
  using C_menu_control::C_menu_control;
  C_menu_text_input(const C_menu_text_input& source, S_clone_tag tag)
      : C_menu_control(source, tag) {}
  uint32_t GetTag() const override { return MenuTag("tinp"); }
  void Draw(uint32_t draw_flags) override;
};
