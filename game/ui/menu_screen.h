// C_menu_screen: the base of every menu and in-game screen, the screen stack
// and the modal menu loop RunMenu (game/ui/menu/: menu_screen_stack.cpp,
// menu_loop.cpp, menu_load.cpp). A screen builds its controls from its .mnu
// file when it opens, keeps the keyboard focus on one of them and receives
// their commands. A screen handed to PushScreen or RunMenu belongs to the
// stack from then on and is deleted when it closes or the loop ends: callers
// allocate it with new and never delete it.
#pragma once

#include <cstdint>
#include <vector>

class C_menu_control;

// Screen flags.
enum : uint32_t {
  kScreenDrawParent = 0x10000,     // the parent screen shows underneath (set by the constructor)
  kScreenEscapeAction = 0x100000,  // the loop also takes input action 24 of set 1 as Escape
};

class C_menu_screen {
public:
  C_menu_screen();
  // Destroys the screen's controls.
  virtual ~C_menu_screen();
  C_menu_screen(const C_menu_screen&) = delete;
  C_menu_screen& operator=(const C_menu_screen&) = delete;

  // ---- virtual operations, in slot order ----
  // The .mnu base name; every screen class gives one.
  virtual const char* GetName() = 0;
  virtual int32_t OnOpen() { return 0; }
  virtual int32_t OnClose() { return 0; }
  virtual const char* GetReloadName() { return GetName(); }
  virtual int32_t OnReload() { return OnOpen(); }
  virtual int32_t OnChildOpened(C_menu_screen*, int32_t) { return 0; }
  virtual int32_t OnChildClosed(C_menu_screen*, int32_t, int32_t) { return 0; }
  // Escape (1) closes the screen with -1.
  virtual int32_t OnKey(int32_t key, uint32_t modifiers);
  virtual int32_t OnMouse(int32_t, int32_t, int32_t, uint32_t, int32_t) { return 0; }
  virtual int32_t OnCommand(int32_t) { return 0; }
  virtual void OnTick(int32_t) {}
  virtual int32_t OnFocusChanged(C_menu_control*, C_menu_control*) { return 0; }

  // What the loop's code means, for the run's log ("free ride", "quit");
  // null when the screen does not say.
  virtual const char* AnswerName(int32_t) const { return nullptr; }
  // The code with which RunMenu ends when the window is closed while this
  // screen is the loop's bottom screen: the player leaving (never 0).
  virtual int32_t WindowClosedCode() const { return -1; }

  // ---- the stack ----
  // The screen goes on top of the stack with the value and opens; the stack owns it.
  static void PushScreen(C_menu_screen* screen, int32_t value);
  // Loads the controls, sets the first focus, OnOpen, the open sound, tells the parent.
  void Open();
  // Tells the parent, stores the result, OnClose. The next input pass removes the screen.
  void Close(int32_t new_result);
  // Closes this screen with the result and every screen below with -1; the
  // menu loop ends with the code.
  void CloseAll(int32_t new_result, int32_t code);
  // Builds the controls again from GetReloadName(), keeping the focused id.
  void Reload();

  // ---- controls by id (the first in creation order with the id) ----
  C_menu_control* FindControl(int32_t id) const;
  C_menu_control* EnableControl(int32_t id, bool on);
  C_menu_control* ShowControl(int32_t id, bool on);
  C_menu_control* SetControlMark1(int32_t id, bool on);
  C_menu_control* SetControlMark2(int32_t id, bool on);
  bool IsControlEnabled(int32_t id) const;
  void SetControlTextId(int32_t id, int32_t text_id);
  int32_t GetControlTextId(int32_t id) const;
  void SetControlText(int32_t id, const char* text);
  void SetControlImage(int32_t id, const char* file_name);
  const char* GetControlText(int32_t id) const;
  void SetControlFloat(int32_t id, float value);
  float GetControlFloat(int32_t id) const;
  void SetControlInt(int32_t id, int32_t value);
  int32_t GetControlInt(int32_t id) const;
  void SetControlBool(int32_t id, bool value);
  bool GetControlBool(int32_t id) const;
  void SetControlItems(int32_t id, const void* items);
  void GetControlPair(int32_t id, float& a, float& b) const;
  void SetControlRange(int32_t id, int32_t a, int32_t b);

  // ---- focus (ids compare as unsigned numbers) ----
  // The control with the id when it can take the focus, else none.
  void SetFocusExact(int32_t id);
  // The id, else the next greater id, else the smallest.
  void SetFocusFrom(int32_t id);
  // The id, else the next smaller id, else the greatest.
  void SetFocusBefore(int32_t id);

  // ---- other operations ----
  void RefreshControls();
  // Centres the control vertically in its parent (or the screen).
  void CenterControl(int32_t id);
  // Destroys the control and its descendants at once.
  void RemoveControl(int32_t id);
  // A copy of the source directly below it, with the new id; the grow
  // control gets taller and the move controls move down by its height (0: none).
  void CloneControl(int32_t source_id, int32_t new_id, int32_t grow_id, int32_t move_id1,
                    int32_t move_id2, int32_t move_id3);
  // The same at y (pixels, relative); returns the y below the copy (y
  // unchanged when nothing was copied).
  float CloneControlAt(float at_y, int32_t source_id, int32_t new_id, int32_t grow_id,
                       int32_t move_id1, int32_t move_id2, int32_t move_id3);
  // Builds the controls from "tables\menu\<name>_xx.mnu" of the language,
  // else "tables\menu\<name>.mnu"; none when neither reads.
  void LoadMnu(const char* name);

  // ---- the menu loop (menu_loop.cpp) ----
  // Draws the parents that show underneath, then this screen and the cursor.
  void DrawControls(uint32_t draw_flags);
  // One frame's input on the top screen; what OnCommand returned, or 0.
  // A screen closed here is deleted before it returns.
  int32_t HandleInput(int32_t dx, int32_t dy, int32_t wheel, uint32_t buttons, int32_t key,
                      uint32_t modifiers, int32_t ms);

  // Screens alive now.
  static int32_t LiveCount();

  C_menu_screen* parent = nullptr;
  C_menu_control* root = nullptr;
  C_menu_control* focus = nullptr;
  std::vector<C_menu_control*> controls;  // owned, creation order
  uint8_t closed = 0;
  int32_t result = 0;
  int32_t value = 0;
  uint32_t flags = kScreenDrawParent;

private:
  void MoveFocus(C_menu_control* to);
  void DestroyControls();
  C_menu_control* Clone(int32_t source_id);
  void GrowAndMove(float by, int32_t grow_id, int32_t move_id1, int32_t move_id2, int32_t move_id3);
};

// The top of the stack; null while no menu runs.
extern C_menu_screen* g_menu_top;
// The loop's return code; 0 keeps it running.
extern int32_t g_menu_result;

// The cursor and the loop's timers, kept between runs.
struct S_menu_input {
  int32_t cursor_x = 0, cursor_y = 0;  // screen pixels
  int32_t last_x = 0, last_y = 0;      // where the mouse last counted as active
  bool mouse_active = false;           // the cursor moves the focus
  uint32_t blink = 0;                  // caret blink, counts down 0..1000 ms
};
extern S_menu_input g_menu_input;

// Runs the screen modally and returns the code that ended the loop; with
// tick_game the world ticks behind the menu, else only the camera moves.
// A screen already opened on a stack of its own runs on top of it, the
// stack's bottom screen being the loop's. Deletes every screen left on the
// stack at the end; null returns 0.
int32_t RunMenu(C_menu_screen* screen, bool tick_game);
