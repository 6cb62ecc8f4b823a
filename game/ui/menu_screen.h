// C_menu_screen: the base of every menu and in-game screen, and the modal
// menu loop RunMenu.
#pragma once

#include <cstdint>
#include <vector>

class C_menu_control;

class C_menu_screen {
public:
  C_menu_screen();
  virtual ~C_menu_screen();
  C_menu_screen(const C_menu_screen&) = delete;
  C_menu_screen& operator=(const C_menu_screen&) = delete;

  // ---- virtual operations, in slot order ----
  virtual const char* GetName() = 0;
  virtual int32_t OnOpen() { return 0; }
  virtual int32_t OnClose() { return 0; }
  virtual const char* GetReloadName() { return GetName(); }
  virtual int32_t OnReload() { return OnOpen(); }
  virtual int32_t OnChildOpened(C_menu_screen*, int32_t) { return 0; }
  virtual int32_t OnChildClosed(C_menu_screen*, int32_t, int32_t) { return 0; }
  virtual int32_t OnKey(int32_t key, uint32_t modifiers);
  virtual int32_t OnMouse(int32_t, int32_t, int32_t, uint32_t, int32_t) { return 0; }
  virtual int32_t OnCommand(int32_t) { return 0; }
  virtual void OnTick(int32_t) {}
  virtual int32_t OnFocusChanged(C_menu_control*, C_menu_control*) { return 0; }

  // What an answer of the screen means, for the run's log ("free ride",
  // "quit"); null when the screen does not say.
  virtual const char* AnswerName(int32_t) const { return nullptr; }

  // Loads the screen's controls and opens it.
  bool Open();
  void Close(int32_t result);
  // Draws the open menu screens.
  static void DrawControls(int32_t which);

  C_menu_screen* parent = nullptr;
  C_menu_control* root = nullptr;
  C_menu_control* focus = nullptr;
  std::vector<C_menu_control*> controls;
  uint8_t closed = 0;
  int32_t result = 0;
  int32_t value = 0;
  uint32_t flags = 0x10000;
};

extern C_menu_screen* g_menu_top;

// Runs a screen modally until it closes and returns its result; with the draw
// flag the world keeps ticking and drawing behind it.
int32_t RunMenu(C_menu_screen* screen, uint8_t draw_game, int32_t flag);
