// C_menu_screen's life, the stack operations, the controls by id and focus.
#include <algorithm>

#include "game/framework/engine_handles.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/menu_draw.h"
#include "game/ui/menu_screen.h"
#include "platform/debug_print.h"
#include "platform/ygraph.h"

// Head of a list that runs through each screen's parent, from the top screen down. RunMenu saves
// it on entry and puts it back at the end.
C_menu_screen* g_menu_top = nullptr;
// RunMenu loops while this is zero, so any other value both ends the loop and becomes its return
// value.
int32_t g_menu_result = 0;

namespace {

// Screens alive: the first loads the shared menu resources, the last frees them.
int32_t g_live_screens = 0;

// Ids compare as unsigned numbers.
bool StackIdBelow(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

}  // namespace

C_menu_screen::C_menu_screen() {
  if (g_live_screens == 0) LoadMenuResources();
  ++g_live_screens;
}

// A screen in the middle of the stack must be unlinked before it is deleted, since only the top
// pointer is repaired here.
C_menu_screen::~C_menu_screen() {
  // Never left dangling, whoever deletes the screen.
  if (g_menu_top == this) g_menu_top = parent;
  // Controls go before the count drops, so none is still alive when the last screen frees the
  // shared resources.
  DestroyControls();
  if (--g_live_screens <= 0) {
    FreeMenuResources();
    g_live_screens = 0;
  }
}

int32_t C_menu_screen::LiveCount() { return g_live_screens; }

// The flat array holds the whole tree, so one pass deletes each control once. root and focus point
// at the same controls and must be cleared with them.
void C_menu_screen::DestroyControls() {
  for (C_menu_control* c : controls) delete c;
  controls.clear();
  root = nullptr;
  focus = nullptr;
}

// 1 is the Escape key code. HandleInput calls this before the focused control sees the key, and
// skips that control once the screen is closed.
int32_t C_menu_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1) Close(-1);
  return 0;
}

// ---- the stack ----

void C_menu_screen::PushScreen(C_menu_screen* screen, int32_t value) {
  if (!screen) return;
  // The new screen goes on the current top, whichever screen made the call. Parent, value and top
  // are set before Open, because Open reports to the parent with value, and a screen pushed from
  // OnOpen has to land above this one.
  screen->parent = g_menu_top;
  screen->value = value;
  g_menu_top = screen;
  // The run's log names every screen a player opens over another.
  const char* name = screen->GetName();
  const char* below = screen->parent ? screen->parent->GetName() : nullptr;
  dbgPrintf("C_menu_screen::PushScreen(%s) over %s", name ? name : "", below ? below : "no screen");
  screen->Open();
}

void C_menu_screen::Open() {
  // Open runs on fresh screens; controls of an earlier Open would only leak.
  DestroyControls();
  LoadMnu(GetName());
  // Starting from 1 leaves id 0 as the last resort, taken only when no other control can have the
  // focus.
  SetFocusFrom(1);
  OnOpen();
  if (!closed) PlayMenuSound(MenuSound::kOpen);
  if (parent) parent->OnChildOpened(this, value);
  OnFocusChanged(focus, nullptr);
}

// Only marks the screen; HandleInput or RunMenu deletes it later, so code still running in it can
// finish. The parent hears first, before result and closed are set.
void C_menu_screen::Close(int32_t new_result) {
  if (parent) parent->OnChildClosed(this, value, new_result);
  result = new_result;
  closed = 1;
  OnClose();
}

// With A at the bottom, then B and C, C.CloseAll(5, 7) closes C with 5 and B and A with -1, each
// telling its own parent, and RunMenu returns 7. The code is stored last, so it replaces whatever
// a close callback put there.
void C_menu_screen::CloseAll(int32_t new_result, int32_t code) {
  Close(new_result);
  for (C_menu_screen* s = parent; s; s = s->parent) s->Close(-1);
  g_menu_result = code;
}

void C_menu_screen::Reload() {
  // The id is kept, not the pointer, because the control is about to be deleted. If the new layout
  // lacks that id, SetFocusFrom takes the next greater one.
  const int32_t keep = focus ? focus->id : 1;
  DestroyControls();
  LoadMnu(GetReloadName());
  SetFocusFrom(keep);
  OnReload();
  OnFocusChanged(focus, nullptr);
}

// ---- controls by id ----

C_menu_control* C_menu_screen::FindControl(int32_t id) const {
  // Among equal ids the first in the array wins. The null for an unknown id makes the setters
  // below do nothing and the getters give zero, false or null.
  for (C_menu_control* c : controls)
    if (c->id == id) return c;
  return nullptr;
}

namespace {
C_menu_control* SetBit(C_menu_control* c, uint32_t bit, bool on) {
  if (c) c->flags = on ? (c->flags | bit) : (c->flags & ~bit);
  return c;
}
}  // namespace

// Only the flag changes: the focus stays put even when the control switched off is the focused
// one.
C_menu_control* C_menu_screen::EnableControl(int32_t id, bool on) {
  return SetBit(FindControl(id), kMenuEnabled, on);
}
C_menu_control* C_menu_screen::ShowControl(int32_t id, bool on) {
  return SetBit(FindControl(id), kMenuVisible, on);
}
C_menu_control* C_menu_screen::SetControlMark1(int32_t id, bool on) {
  return SetBit(FindControl(id), kMenuMark1, on);
}
C_menu_control* C_menu_screen::SetControlMark2(int32_t id, bool on) {
  return SetBit(FindControl(id), kMenuMark2, on);
}
bool C_menu_screen::IsControlEnabled(int32_t id) const {
  const C_menu_control* c = FindControl(id);
  return c && (c->flags & kMenuEnabled);
}

void C_menu_screen::SetControlTextId(int32_t id, int32_t text_id) {
  if (C_menu_control* c = FindControl(id)) c->SetTextId(text_id);
}
int32_t C_menu_screen::GetControlTextId(int32_t id) const {
  const C_menu_control* c = FindControl(id);
  return c ? c->GetTextId() : 0;
}
void C_menu_screen::SetControlText(int32_t id, const char* text) {
  if (C_menu_control* c = FindControl(id)) c->SetText(text);
}
void C_menu_screen::SetControlImage(int32_t id, const char* file_name) {
  if (C_menu_control* c = FindControl(id)) c->SetImage(file_name);
}
const char* C_menu_screen::GetControlText(int32_t id) const {
  const C_menu_control* c = FindControl(id);
  return c ? c->GetText() : nullptr;
}
void C_menu_screen::SetControlFloat(int32_t id, float v) {
  if (C_menu_control* c = FindControl(id)) c->SetFloat(v);
}
float C_menu_screen::GetControlFloat(int32_t id) const {
  const C_menu_control* c = FindControl(id);
  return c ? c->GetFloat() : 0.0f;
}
void C_menu_screen::SetControlInt(int32_t id, int32_t v) {
  if (C_menu_control* c = FindControl(id)) c->SetInt(v);
}
int32_t C_menu_screen::GetControlInt(int32_t id) const {
  const C_menu_control* c = FindControl(id);
  return c ? c->GetInt() : 0;
}
void C_menu_screen::SetControlBool(int32_t id, bool v) {
  if (C_menu_control* c = FindControl(id)) c->SetBool(v);
}
bool C_menu_screen::GetControlBool(int32_t id) const {
  const C_menu_control* c = FindControl(id);
  return c && c->GetBool();
}
void C_menu_screen::SetControlItems(int32_t id, const void* items) {
  if (C_menu_control* c = FindControl(id)) c->SetItems(items);
}
// For an unknown id a and b keep what they held, so the caller gives them values first.
void C_menu_screen::GetControlPair(int32_t id, float& a, float& b) const {
  if (const C_menu_control* c = FindControl(id)) c->GetPair(a, b);
}
void C_menu_screen::SetControlRange(int32_t id, int32_t a, int32_t b) {
  if (C_menu_control* c = FindControl(id)) c->SetIntRange(a, b);
}

// ---- focus ----

void C_menu_screen::MoveFocus(C_menu_control* to) {
  // Clearing before setting keeps the flag right even when the focus moves to the control that
  // already has it. OnFocusChanged is left to the caller.
  if (focus) focus->flags &= ~kMenuHasFocus;
  focus = to;
  if (focus) focus->flags |= kMenuHasFocus;
}

// There is no fallback: an unknown id, or a control that can't take the focus, leaves the screen
// without one.
void C_menu_screen::SetFocusExact(int32_t id) {
  C_menu_control* c = FindControl(id);
  MoveFocus(c && c->CanTakeFocus() ? c : nullptr);
}

// With focusable ids 2, 5 and 9, asking for 4 gives 5 and asking for 10 wraps to 2. The strict
// comparisons keep the first of equal ids.
void C_menu_screen::SetFocusFrom(int32_t id) {
  C_menu_control *exact = nullptr, *above = nullptr, *lowest = nullptr;
  for (C_menu_control* c : controls) {
    if (!c->CanTakeFocus()) continue;
    if (c->id == id && !exact) exact = c;
    if (StackIdBelow(id, c->id) && (!above || StackIdBelow(c->id, above->id))) above = c;
    if (!lowest || StackIdBelow(c->id, lowest->id)) lowest = c;
  }
  MoveFocus(exact ? exact : above ? above : lowest);
}

// The mirror of SetFocusFrom: with ids 2, 5 and 9, asking for 4 gives 2 and asking for 1 wraps to
// 9.
void C_menu_screen::SetFocusBefore(int32_t id) {
  C_menu_control *exact = nullptr, *below = nullptr, *greatest = nullptr;
  for (C_menu_control* c : controls) {
    if (!c->CanTakeFocus()) continue;
    if (c->id == id && !exact) exact = c;
    if (StackIdBelow(c->id, id) && (!below || StackIdBelow(below->id, c->id))) below = c;
    if (!greatest || StackIdBelow(greatest->id, c->id)) greatest = c;
  }
  MoveFocus(exact ? exact : below ? below : greatest);
}

// ---- other operations ----

void C_menu_screen::RefreshControls() {
  for (C_menu_control* c : controls) c->Refresh();
}

void C_menu_screen::CenterControl(int32_t id) {
  C_menu_control* c = FindControl(id);
  if (!c) return;
  float container = 0;
  if (c->parent)
    container = c->parent->height;
  else if (g_ygraph)
    container = static_cast<float>(g_ygraph->GetScreenHeight());
  // A control 100 high in a parent 600 high gets 250; one taller than its container gets a
  // negative offset.
  c->rel_y = (container - c->height) * 0.5f;
}

void C_menu_screen::RemoveControl(int32_t id) {
  C_menu_control* c = FindControl(id);
  if (!c) return;
  // Collects the control and all its descendants before anything is deleted, since the child lists
  // are lost with their owners. The loop goes by index because the vector grows under it.
  std::vector<C_menu_control*> gone{c};
  for (size_t i = 0; i < gone.size(); ++i)
    gone.insert(gone.end(), gone[i]->children.begin(), gone[i]->children.end());
  if (c->parent) std::erase(c->parent->children, c);
  for (C_menu_control* g : gone) {
    std::erase(controls, g);
    // Cleared directly, not through MoveFocus: the control is going, so its flag no longer
    // matters.
    if (focus == g) focus = nullptr;
    if (root == g) root = nullptr;
    delete g;
  }
}
