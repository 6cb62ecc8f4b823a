// Least form until the menus are built: the screen keeps its progress value.
#include "game/ui/load_progress_screen.h"

C_load_progress_screen* g_loading_screen = nullptr;

C_load_progress_screen::C_load_progress_screen(float start, float end, const char*)
    : range_start(start), range_end(end) {}

void C_load_progress_screen::DrawFrame() {}
void C_load_progress_screen::SetInitProgress(float p) {
  progress = range_start + (1.0f - range_start) * p;
}
void C_load_progress_screen::SetProgress(float v) { progress = v; }
