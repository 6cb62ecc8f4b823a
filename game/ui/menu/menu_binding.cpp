#include "game/ui/menu/menu_binding.h"

#include <cstdio>
#include <new>

#include "game/framework/engine_handles.h"
#include "game/framework/profile.h"
#include "game/presentation/controls.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu/menu_palette.h"
#include "platform/ygraph.h"

namespace {

using namespace menu_palette;

// The capture screens' control that names an action.
constexpr int32_t kBindingNameControl = 12;
constexpr uint32_t kBindingTextFocused = kTextIndent | kTextShrinkFit | kTextUnderline;
constexpr uint32_t kBindingText = kTextIndent | kTextShrinkFit;

bool BindingActionValid(int32_t action) { return action >= 0 && action < kBindingCount; }

bool IsEscapeInput(const S_binding& b) { return b.kind == kBindKeyboard && b.code == 1; }

// How the conflict search runs for an action: whether the other direction
// of an axis counts, and the action left out of it. Leaving the action itself
// out keeps the search in the action's own half; 60 lets the on-foot actions
// that also serve in a car look through the driving half too.
struct S_binding_search {
  bool any_direction;
  int32_t partner;
};

S_binding_search BindingSearchFor(int32_t action) {
  switch (action) {
    case 5: return {true, 7};
    case 7: return {true, 5};
    case 38: return {true, 40};
    case 40: return {true, 38};
    case 18:
    case 19:
    case 56: return {true, action};
    case 24:
    case 25:
    case 26:
    case 28:
    case 30:
    case 31: return {false, kBindingCount};
    default: return {false, action};
  }
}

// The axis pairs: binding one side of an axis gives the other action the
// opposite direction.
int32_t AxisPartnerOf(int32_t action) {
  switch (action) {
    case 5: return 7;
    case 7: return 5;
    case 38: return 40;
    case 40: return 38;
    default: return -1;
  }
}

// Makes the captured input the action's binding: the axis partner takes the
// opposite direction, mouse look takes the whole axis, the clutch pedal takes
// its input from every driving action, and the action's half loses other
// uses of the same input.
void StoreCapturedBinding(int32_t action, S_binding b) {
  const int32_t partner = AxisPartnerOf(action);
  if (partner >= 0) g_profile.SetAxisBinding(partner, b);
  if (action == 18 || action == 19) b.direction = 0;
  if (action == 56) {
    g_profile.ClearBindingDuplicates(56, b, true);
    b.direction = 3;
  }
  g_profile.ClearBindingDuplicates(action, b, false);
  g_profile.SetBinding(action, b.kind, b.code, b.device, b.direction);
}

// The captured key must not reach the menu as a key press of the next frame.
void DropCapturedInput() {
  if (!g_ygraph) return;
  g_ygraph->ProcessMessages();
  g_ygraph->ReadInput();
}

}  // namespace

void FormatBindingDisplay(const S_binding& b, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  const char* name = g_controls.GetBindingName(&b);
  if (b.kind == kBindDevice) {
    const char* sign = b.direction == 1 ? " / +" : b.direction == 2 ? " / -" : "";
    std::snprintf(out, size, "Joy%d / %s%s", static_cast<int>(b.device), name ? name : "Unknown",
                  sign);
  } else if (name) {
    std::snprintf(out, size, "%s", name);
  }
}

// ---- the control ----

C_menu_binding::C_menu_binding(const S_mnu_record& record, C_menu_control* parent_control)
    : C_menu_control(record, parent_control) {
  flags |= kMenuFocusable;
  Refresh();
}

C_menu_binding::C_menu_binding(const C_menu_binding& source, S_clone_tag tag)
    : C_menu_control(source, tag) {
  flags |= kMenuFocusable;
  Refresh();
}

void C_menu_binding::Refresh() {
  text = display;
  FormatBindingDisplay(g_profile.GetBinding(Action()), display, sizeof display);
}

void C_menu_binding::Draw(uint32_t) {
  const bool focused = (flags & kMenuHasFocus) != 0;
  const float h = height;
  DrawMenuFrame(kBlack, x, y, width, h);
  g_hud.DrawText(display, x, y, width, h, kBlack, focused ? kBindingTextFocused : kBindingText, 0);
  if (focused) DrawMenuArrow(kArrowRight, kCrimson, x + h / 8, y + h / 6, h / 3, 2 * h / 3);
}

void C_menu_binding::OpenCapture() {
  // An action number outside the profile's table (a damaged page) binds nothing.
  if (!BindingActionValid(Action())) return;
  C_menu_screen::PushScreen(new (std::nothrow) C_binding_wait_screen(Action()), id);
}

int32_t C_menu_binding::OnClick(int32_t, int32_t, int32_t, uint32_t buttons, int32_t) {
  if (buttons & kLeftReleased) OpenCapture();
  return 0;
}

int32_t C_menu_binding::OnKey(uint32_t, int32_t key) {
  if (key == kKeyBackspace) {
    g_profile.SetBinding(Action(), kBindNone, 0, 0, 0);
    Refresh();
  } else if (key == 28 || key == 57 || key == 156) {
    OpenCapture();
  }
  return 0;
}

// ---- waiting for the input ----

int32_t C_binding_wait_screen::OnOpen() {
  SetControlTextId(kBindingNameControl, static_cast<int32_t>(BindingNameId(action)));
  g_controls.AcquireAll();
  return 0;
}

void C_binding_wait_screen::OnTick(int32_t) {
  // Mouse look is bound by moving the mouse; every other action ignores its movement.
  const uint32_t mode = (action == 18 || action == 19) ? 0u : uint32_t{kDetectNoMouseMove};
  const S_binding* detected = g_controls.DetectInput(mode, false);
  if (!detected || (detected->kind == kBindKeyboard && detected->code == 0)) return;
  const S_binding b = *detected;

  const S_binding_search search = BindingSearchFor(action);
  const int32_t taken_by = g_profile.FindBinding(action, b, search.any_direction, search.partner);
  if (IsEscapeInput(b)) {
    // Cancelled before anything changes: the pairs and the clutch's clean-up
    // below would otherwise already touch other actions.
    Close(-1);
  } else if (taken_by < 0) {
    StoreCapturedBinding(action, b);
    Close(-1);
  } else {
    C_menu_screen::PushScreen(new (std::nothrow) C_binding_question_screen(action, taken_by, b),
                              value);
  }
  DropCapturedInput();
}

int32_t C_binding_wait_screen::OnChildClosed(C_menu_screen*, int32_t, int32_t child_result) {
  Close(child_result);
  return 0;
}

int32_t C_binding_wait_screen::OnClose() {
  if (parent) parent->RefreshControls();
  return 0;
}

// ---- the question ----

int32_t C_binding_question_screen::OnOpen() {
  if (other >= 0) SetControlTextId(kBindingNameControl, static_cast<int32_t>(BindingNameId(other)));
  return 0;
}

int32_t C_binding_question_screen::OnCommand(int32_t command) {
  if (command == kYes) {
    StoreCapturedBinding(action, captured);
    // Moved means the other action no longer has it, also when it lies in
    // the other half or holds the other direction of the axis.
    const S_binding& left = g_profile.GetBinding(other);
    if (other != action && left.kind == captured.kind && left.code == captured.code &&
        left.device == captured.device)
      g_profile.SetBinding(other, kBindNone, 0, 0, 0);
    Close(-1);
  } else if (command == kNo) {
    Close(-1);
  }
  return 0;
}

int32_t C_binding_question_screen::OnKey(int32_t key, uint32_t) {
  if (key == kKeyEscape) OnCommand(kNo);
  return 0;
}
