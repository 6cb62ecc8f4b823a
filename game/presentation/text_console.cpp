// Least form until the text consoles are built.
#include "game/presentation/text_console.h"

C_text_console::C_text_console() = default;
C_text_console::~C_text_console() = default;

void C_text_console::Clear() {}
void C_text_console::Tick(int32_t) {}

void RegisterTextConsole(C_text_console* console, int32_t) {
  if (console) ++console->registrations;
}
void UnregisterTextConsole(C_text_console* console) {
  if (console && console->registrations > 0) --console->registrations;
}
void DrawTextConsoles() {}
void DrawDebugLines() {}
void ClearDebugLines() {}
void LoadConsoleFont() {}
void FreeConsoleFont() {}
