// The key-binding control ("vidc") and its two capture screens. The
// control's text id is an action number (0..59): it shows that action's
// binding in the current profile (g_profile), Backspace clears it, and
// Enter, Space, keypad Enter or a click open "waitforvid", which binds the
// next input the player gives. When another action already uses that input
// "setcontroltovid" asks first. Both screens close together and refresh
// every control of the page below them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/framework/binding.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu_screen.h"

// The display of a binding: "Joy<n> / <name> / +" for a game device, the
// input's name otherwise, "" for none.
void FormatBindingDisplay(const S_binding& binding, char* out, size_t size);

class C_menu_binding : public C_menu_control {
public:
  static constexpr size_t kDisplaySize = 128;

  C_menu_binding(const S_mnu_record& record, C_menu_control* parent);
  C_menu_binding(const C_menu_binding& source, S_clone_tag tag);
  uint32_t GetTag() const override { return MenuTag("vidc"); }
  // Builds the display again from the profile.
  void Refresh() override;
  void Draw(uint32_t draw_flags) override;
  // A left release opens the capture; never a command.
  int32_t OnClick(int32_t px, int32_t py, int32_t wheel, uint32_t buttons, int32_t ms) override;
  // Backspace clears the binding, the activation keys open the capture;
  // never a command.
  int32_t OnKey(uint32_t modifiers, int32_t key) override;

  int32_t Action() const { return text_id; }

  char display[kDisplaySize] = {};

private:
  void OpenCapture();
};

// "waitforvid": waits for the input to bind; its control 12 names the action.
class C_binding_wait_screen : public C_menu_screen {
public:
  explicit C_binding_wait_screen(int32_t bound_action) : action(bound_action) {}
  const char* GetName() override { return "waitforvid"; }
  int32_t OnOpen() override;
  // The capture: one look at the inputs per frame.
  void OnTick(int32_t ms) override;
  // The question closing closes this screen with it.
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;
  // The page below shows the bindings as they are now.
  int32_t OnClose() override;

  int32_t action;
};

// "setcontroltovid": the input is taken by another action; command 100
// moves it to this action, 101 (or Escape) keeps both bindings. Control 12
// names the other action.
class C_binding_question_screen : public C_menu_screen {
public:
  static constexpr int32_t kYes = 100;
  static constexpr int32_t kNo = 101;

  C_binding_question_screen(int32_t bound_action, int32_t taken_by, const S_binding& input)
      : action(bound_action), other(taken_by), captured(input) {}
  const char* GetName() override { return "setcontroltovid"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnKey(int32_t key, uint32_t modifiers) override;

  int32_t action;
  int32_t other;
  S_binding captured;
};
