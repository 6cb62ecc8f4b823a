// The loading screen while a scene loads: the scene loader's progress reports
// drawn in steps of 2 %.
#include <cstdio>

#include "game/framework/engine_handles.h"
#include "game/ui/load_progress_screen.h"
#include "game/world/game.h"
#include "game/world/mission_trace.h"
#include "platform/ygraph.h"

namespace {
void TraceValue(const char* call, float value) {
  if (!g_mission_trace) return;
  char line[64];
  std::snprintf(line, sizeof line, "%s %d", call, static_cast<int>(value * 1000.0f));
  MissionTrace(line);
}

void OpenScreen(C_load_progress_screen* screen) {
  MissionTrace("C_menu_screen::Open loadprogress");
  screen->Open();
  MissionTrace("C_load_progress_screen::DrawFrame");
  screen->DrawFrame();
}
}  // namespace

void C_game::LoadProgressCallback(uint32_t event, float value, uint32_t phase, uintptr_t) {
  if (g_game) g_game->ReportLoadProgress(event, value, phase);
}

void C_game::ReportLoadProgress(uint32_t event, float value, uint32_t phase) {
  float shown;
  if (event == 8) {
    // The end of the scene file is only the halfway point, so it counts as progress and the screen
    // stays open for the game's own steps.
    if (phase == 2) phase = 1;
    shown = value * 0.5f;
  } else if (event == 10000) {
    // Event 8 fills the lower half of the bar and this event the upper: 0.5 shows as 0.25 there
    // and as 0.75 here.
    shown = (value + 1.0f) * 0.5f;
  } else {
    return;
  }
  if (phase == 0) {
    // A screen left over from a load that did not finish is freed, not dropped.
    delete progress_screen;
    progress_screen = nullptr;
    C_load_progress_screen* screen = g_loading_screen;
    // progress_screen is set only when no loading screen is open already, so the deletes here
    // never touch g_loading_screen.
    if (!screen) screen = progress_screen = new C_load_progress_screen(0, 1.0f, nullptr);
    OpenScreen(screen);
    progress_last = 0.0f;
  } else if (phase == 1) {
    // Measured from the value last drawn, so small steps add up: after 0.50, a report of 0.51 is
    // skipped and 0.53 is drawn. A value that falls back is skipped too.
    if (shown < progress_last + 0.02f) return;
    MissionTrace("YGraph::SetRenderMode 0 1");
    if (g_ygraph) g_ygraph->SetRenderMode(0, 1);
    C_load_progress_screen* screen = g_loading_screen ? g_loading_screen : progress_screen;
    if (screen) {
      TraceValue("C_load_progress_screen::SetPhaseProgress", shown);
      screen->SetPhaseProgress(shown);
      MissionTrace("C_load_progress_screen::DrawFrame");
      screen->DrawFrame();
    }
    progress_last = shown;
  } else if (phase == 2 && event == 10000) {
    delete progress_screen;
    progress_screen = nullptr;
  }
}
