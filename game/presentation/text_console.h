// On-screen text consoles and the debug line buffer.
#pragma once

#include <cstdint>

class C_text_console {
public:
  C_text_console();
  ~C_text_console();

  void Clear();
  void Tick(int32_t dt_ms);

  uint8_t colour[3] = {};
  float x = 0.0f, y = 0.0f, line_height = 0.0f, char_width = 0.0f;
  uint8_t flags[3] = {};
  int32_t lines_kept = 0;
  int32_t line_ms = 0;
  int32_t registrations = 0;
};

void RegisterTextConsole(C_text_console* console, int32_t draw_order);
void UnregisterTextConsole(C_text_console* console);
void DrawTextConsoles();
void DrawDebugLines();
void ClearDebugLines();
void LoadConsoleFont();
void FreeConsoleFont();
