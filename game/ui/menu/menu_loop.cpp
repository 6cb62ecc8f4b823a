// RunMenu, the modal menu loop; HandleInput, one frame's input on the top
// screen; DrawControls, called from the scene callback while a menu runs.
#include <algorithm>
#include <cstdlib>

#include "game/framework/engine_handles.h"
#include "game/presentation/controls.h"
#include "game/presentation/game_camera.h"
#include "game/shell/frame_loop.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu/menu_palette.h"
#include "game/ui/menu_screen.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/ygraph.h"
#include "platform/yjoy.h"

S_menu_input g_menu_input;

namespace {

using namespace menu_palette;

constexpr int32_t kMenuMinFrameMs = 16;
constexpr int32_t kMenuMaxFrameMs = 249;
constexpr int32_t kFirstRepeatMs = 400;
constexpr int32_t kRepeatMs = 100;
constexpr uint8_t kNoHeldKey = 0xFF;
constexpr uint32_t kBlinkCycleMs = 1000;
constexpr uint32_t kCaretHiddenAbove = 700;
// More than this many pixels (|dx| + |dy|) from where it last counted wakes the mouse.
constexpr int32_t kMouseWakePixels = 10;
// Kept by the HUD while a menu runs: cinema bars, screen fade, sniper scope.
constexpr uint32_t kHudKeptInMenus = 0x2C000;
constexpr int32_t kEscapeAction = 24;
constexpr uint32_t kMenuRenderState = 3;

constexpr uint32_t kModifierShift = 0x1;

bool IdBelow(int32_t a, int32_t b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); }

// The next (or previous) control that can take the focus in array order,
// wrapping, skipping the focused one; from the first (last) without a focus.
C_menu_control* StepInArray(const std::vector<C_menu_control*>& controls, C_menu_control* focus,
                            bool forward) {
  const size_t n = controls.size();
  if (n == 0) return nullptr;
  size_t start = forward ? 0 : n - 1;
  size_t steps = n;
  if (focus) {
    // Right and Tab start at the first control with the focused id, Left
    // and Shift+Tab at the last.
    bool found = false;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = forward ? k : n - 1 - k;
      if (controls[i]->id == focus->id) {
        start = forward ? (i + 1) % n : (i + n - 1) % n;
        found = true;
        break;
      }
    }
    if (!found) steps = n;
  }
  for (size_t k = 0; k < steps; ++k) {
    const size_t i = forward ? (start + k) % n : (start + n - k) % n;
    C_menu_control* c = controls[i];
    if (c != focus && c->CanTakeFocus()) return c;
  }
  return nullptr;
}

// Up: the greatest id below the focused one, else the greatest (never id
// 0). Down: the smallest id above, else the smallest. First in the array
// among equal ids.
C_menu_control* StepById(const std::vector<C_menu_control*>& controls, C_menu_control* focus,
                         bool up) {
  C_menu_control *near = nullptr, *wrap = nullptr;
  for (C_menu_control* c : controls) {
    if (!c->CanTakeFocus()) continue;
    if (up && c->id == 0) continue;
    if (up) {
      if (focus && IdBelow(c->id, focus->id) && (!near || IdBelow(near->id, c->id))) near = c;
      if (!wrap || IdBelow(wrap->id, c->id)) wrap = c;
    } else {
      if (focus && IdBelow(focus->id, c->id) && (!near || IdBelow(c->id, near->id))) near = c;
      if (!wrap || IdBelow(c->id, wrap->id)) wrap = c;
    }
  }
  return near ? near : wrap;
}

void SetRenderState(int32_t value) {
  if (g_y3d_driver) g_y3d_driver->SetState(kMenuRenderState, value);
}

// Takes the screen off the stack wherever it stands: the screen above it
// (when it pushed one) now sits on its parent.
void Unlink(C_menu_screen* screen) {
  if (g_menu_top == screen) {
    g_menu_top = screen->parent;
    return;
  }
  for (C_menu_screen* s = g_menu_top; s; s = s->parent)
    if (s->parent == screen) {
      s->parent = screen->parent;
      return;
    }
}

}  // namespace

// ---- drawing ----

void C_menu_screen::DrawControls(uint32_t draw_flags) {
  SetRenderState(0);
  if (g_menu_input.blink > kCaretHiddenAbove) draw_flags &= ~kMenuDrawCaret;
  if (parent && (flags & kScreenDrawParent)) parent->DrawControls(draw_flags & ~kMenuDrawTop);
  if (root) {
    SetMenuViewportWholeScreen();
    root->LayoutTree(draw_flags);
    root->DrawTree(draw_flags);
  }
  if (this == g_menu_top) {
    SetMenuViewportWholeScreen();
    g_hud.DrawCursor(static_cast<float>(g_menu_input.last_x),
                     static_cast<float>(g_menu_input.last_y));
  }
  SetRenderState(1);
}

// ---- one frame's input ----

int32_t C_menu_screen::HandleInput(int32_t dx, int32_t dy, int32_t wheel, uint32_t buttons,
                                   int32_t key, uint32_t modifiers, int32_t ms) {
  S_menu_input& in = g_menu_input;
  if (controls.empty() && !closed) Close(-1);

  const int32_t width = g_ygraph ? g_ygraph->GetScreenWidth() : 0;
  const int32_t height = g_ygraph ? g_ygraph->GetScreenHeight() : 0;
  in.cursor_x = std::clamp(in.cursor_x + dx, 0, std::max(width, 0));
  in.cursor_y = std::clamp(in.cursor_y + dy, 0, std::max(height, 0));
  const float cx = static_cast<float>(in.cursor_x), cy = static_cast<float>(in.cursor_y);

  int32_t answer = 0;
  // A screen already closed takes no more input: a second Close would tell
  // its parent twice.
  if (!closed) {
    OnTick(ms);
    // OnTick may have closed the screen (a key capture that took this key).
    if (key != 0 && !closed) OnKey(key, modifiers);
    OnMouse(in.cursor_x, in.cursor_y, wheel, buttons, ms);
    for (C_menu_control* c : controls) c->Tick(ms);
  }

  if (!in.mouse_active &&
      (std::abs(in.cursor_x - in.last_x) + std::abs(in.cursor_y - in.last_y) > kMouseWakePixels ||
       wheel != 0 || buttons != 0))
    in.mouse_active = true;

  if (!closed) {
    int32_t command = 0;
    if (wheel != 0 || buttons != 0) {
      if (focus && ((focus->flags & kMenuCapturesMouse) || focus->HitTest(cx, cy)))
        command = focus->OnClick(in.cursor_x, in.cursor_y, wheel, buttons, ms);
    } else {
      C_menu_control* next = focus;
      bool moved = false;
      if (key != 0) {
        if (focus) command = focus->OnKey(modifiers, key);
        if (command == 0) {
          C_menu_control* to = nullptr;
          switch (key) {
            case kKeyTab: to = StepInArray(controls, focus, !(modifiers & kModifierShift)); break;
            case kKeyLeft: to = StepInArray(controls, focus, false); break;
            case kKeyRight: to = StepInArray(controls, focus, true); break;
            case kKeyUp: to = StepById(controls, focus, true); break;
            case kKeyDown: to = StepById(controls, focus, false); break;
            default: break;
          }
          if (to && to != focus) {
            in.mouse_active = false;
            next = to;
            moved = true;
          }
        }
      }
      if (!moved && in.mouse_active && root) next = root->FindAt(cx, cy);
      if (next != focus) {
        C_menu_control* old = focus;
        MoveFocus(next);
        OnFocusChanged(next, old);
        PlayMenuSound(MenuSound::kChange);
      }
    }
    if (command != 0) answer = OnCommand(command);
  }

  if (in.mouse_active) {
    in.last_x = in.cursor_x;
    in.last_y = in.cursor_y;
  }

  if (closed) {
    if (parent) {
      Unlink(this);
      closed = 0;
      result = 0;
      delete this;  // nothing of the screen is touched after this
      PlayMenuSound(MenuSound::kClose);
    } else if (g_menu_result == 0) {
      g_menu_result = -1;
    }
  }
  return answer;
}

// ---- the loop ----

namespace {

struct S_repeat {
  int32_t held = kNoHeldKey;
  int32_t countdown = 1000;
};

// This frame's key after the repeat rule: a new key is held and repeats after
// 400 ms, then every 100 ms while it stays down.
int32_t RepeatKey(S_repeat& r, int32_t key, int32_t dt, const YGraph& graph) {
  if (key != 0) {
    r.held = key;
    r.countdown = kFirstRepeatMs;
    return key;
  }
  if (r.held == 0) return 0;
  if (r.countdown > dt) {
    r.countdown -= dt;
    return 0;
  }
  if (r.held != kNoHeldKey && graph.IsKeyDown(r.held)) {
    r.countdown = kRepeatMs;
    return r.held;
  }
  r.held = 0;
  return 0;
}

void TickBehind(bool tick_game, int32_t dt) {
  if (!g_game) return;
  if (tick_game) {
    g_game->Tick(dt);
  } else if (C_mission* mission = g_game->GetMission()) {
    mission->GetCamera()->Update(dt);
  }
}

void LogAnswer(C_menu_screen* bottom, const char* how, int32_t code) {
  const char* name = bottom->GetName();
  const char* what = bottom->AnswerName(code);
  dbgPrintf("RunMenu(%s): %sanswer %d%s%s%s", name ? name : "", how, static_cast<int>(code),
            what ? " (" : "", what ? what : "", what ? ")" : "");
}

}  // namespace

int32_t RunMenu(C_menu_screen* screen, bool tick_game) {
  if (!screen) return 0;
  YGraph* graph = g_ygraph;
  // A loop run from inside another (a screen the world ticking behind a
  // menu opens) gives the outer loop its stack back at the end.
  C_menu_screen* const outer_top = g_menu_top;
  const int32_t outer_result = g_menu_result;

  const int32_t width = graph ? graph->GetScreenWidth() : 800;
  const int32_t height = graph ? graph->GetScreenHeight() : 600;
  const float across = g_screen_mode == 2 ? 2400.0f : g_screen_mode == 1 ? 1600.0f : 800.0f;
  g_menu_scale.x = static_cast<float>(width) / across;
  g_menu_scale.y = static_cast<float>(height) / 600.0f;

  const uint32_t shown = g_hud.show_flags;
  g_hud.PushShowFlags();
  g_hud.SetShowFlags((shown & kHudKeptInMenus) | kHudMenuMode);
  // A flight of the menu background stops where the camera is.
  SetMenuCamera(0);

  g_menu_result = 0;
  // A fresh screen is the loop's bottom, without a parent; a child it pushes
  // while opening stays on top. A screen opened on a stack of its own (the
  // racing menus a race hands back) runs on top of that stack, whose bottom
  // is the loop's.
  C_menu_screen* bottom = screen;
  if (screen->root) {
    while (bottom->parent) bottom = bottom->parent;
  } else {
    screen->parent = nullptr;
  }
  g_menu_top = screen;
  if (!screen->root) screen->Open();

  S_repeat repeat;
  uint32_t held_buttons = 0;
  bool polled = false;
  const char* how = "";
  while (g_menu_result == 0) {
    if (!graph) {
      g_menu_result = bottom->WindowClosedCode();
      how = "no window, ";
      break;
    }
    const int32_t dt = graph->GetTimeDelta(kMenuMinFrameMs, kMenuMaxFrameMs);
    const bool open = graph->ProcessMessages();
    if (open) {
      graph->UpdateMedia();
      graph->ReadInput();
    }
    // The window is closed (seen by the messages or by this frame's input,
    // which then presses Escape): the player leaves, as the bottom screen
    // says, whatever Escape would mean on the screen on top.
    if (!open || graph->QuitRequested()) {
      g_menu_result = bottom->WindowClosedCode();
      if (g_menu_result == 0) g_menu_result = -1;
      how = "window closed, ";
      break;
    }
    int32_t key = graph->GetKey();
    for (size_t i = g_input_devices.size(); i-- > 0;)
      if (g_input_devices[i]) g_input_devices[i]->Update(1);
    if (g_menu_top->flags & kScreenEscapeAction) {
      g_controls.Update(0);
      const float* values = nullptr;
      if (g_controls.GetValues(&values, 1) > kEscapeAction && values && values[kEscapeAction] != 0)
        key = kKeyEscape;
      polled = true;
    }
    TickBehind(tick_game, dt);

    S_menu_input& in = g_menu_input;
    in.blink = in.blink > static_cast<uint32_t>(dt) ? in.blink - static_cast<uint32_t>(dt)
                                                    : kBlinkCycleMs - static_cast<uint32_t>(dt);
    key = RepeatKey(repeat, key, dt, *graph);

    const uint32_t now = graph->GetMouseButtons() & 0xF;
    const uint32_t buttons = now | (now & ~held_buttons) << 4 | (held_buttons & ~now) << 8;
    held_buttons = now;
    const uint32_t modifiers = graph->GetShiftState(0);
    const int32_t wheel = graph->GetMouseWheel();
    const int32_t dy = graph->GetMouseDY();
    const int32_t dx = graph->GetMouseDX();
    g_menu_top->HandleInput(dx, dy, wheel, buttons, key, modifiers, dt);
    if (g_menu_camera_mode != 0) MenuCameraTick(dt);

    if (g_menu_result == 0) {
      if (g_game && g_game->GetScene()) g_game->GetScene()->Render();
      graph->Flip();
    }
  }

  const int32_t code = g_menu_result;
  LogAnswer(bottom, how, code);
  // Every screen still on the stack goes, down to the loop's bottom.
  for (C_menu_screen* s = g_menu_top; s;) {
    C_menu_screen* below = s->parent;
    const bool last = s == bottom;
    delete s;
    if (last) break;
    s = below;
  }
  g_menu_top = outer_top;
  g_hud.PopShowFlags();
  if (polled) {
    g_controls.Update(0);
    g_controls.Update(0);
  }
  g_menu_result = outer_result;
  return code;
}
