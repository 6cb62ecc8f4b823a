/*
 * Turns load events into one bar from 0 to 1 and draws it on the loading screen, or on a screen of
 * its own when there is none; phase 0 sets back the last drawn value that phase 1 measures its
 * steps from.
 */
#include "game/framework/load_progress.h"

#include "game/ui/load_progress_screen.h"
#include "platform/ygraph.h"

C_load_progress_screen* g_loading_screen = nullptr;
C_load_progress_screen* g_progress_screen = nullptr;
float g_progress_last = 0.0f;

void LoadProgressCallback(int32_t event, float value, int32_t phase, int32_t) {
  float shown;
  if (event == kProgressSceneFile) {
    // The end of the scene file is just the middle of the bar, so it counts as a move.
    if (phase == 2) phase = 1;
    shown = value * 0.5f;
  } else if (event == kProgressGameData) {
    // A value of 0.5 gives (0.5 + 1) * 0.5 = 0.75.
    shown = (value + 1.0f) * 0.5f;
  } else {
    return;
  }
  switch (phase) {
    case 0:
      if (g_loading_screen) {
        delete g_progress_screen;
        g_progress_screen = nullptr;
        g_loading_screen->Open();
        g_loading_screen->DrawFrame();
      } else {
        // A screen left from an earlier load is replaced, not leaked.
        delete g_progress_screen;
        g_progress_screen = new C_load_progress_screen(0.0f, 1.0f, nullptr);
        g_progress_screen->Open();
        g_progress_screen->DrawFrame();
      }
      g_progress_last = 0.0f;
      break;
    case 1: {
      // The screen is redrawn at most once per 0.02 of progress.
      if (shown < g_progress_last + 0.02f) return;
      if (C_load_progress_screen* screen = g_loading_screen ? g_loading_screen : g_progress_screen) {
        if (YGraph* graph = GetYGraph()) graph->SetRenderMode(0, 1);
        screen->SetProgress(shown);
        screen->DrawFrame();
      }
      g_progress_last = shown;
      break;
    }
    case 2:
      if (event == kProgressGameData) {
        delete g_progress_screen;
        g_progress_screen = nullptr;
      }
      break;
    default:
      break;
  }
}
