// The loading screen ("loadprogress").
#pragma once

#include "game/ui/menu_screen.h"

class C_load_progress_screen : public C_menu_screen {
public:
  // Progress range start and end; a picture or a mission name, or null.
  C_load_progress_screen(float range_start, float range_end, const char* picture);
  const char* GetName() override { return "loadprogress"; }

  // Draws one frame of the screen outside the menu loop.
  void DrawFrame();
  // The bar becomes start + (1 - start) * p.
  void SetInitProgress(float p);
  void SetProgress(float value);

  float range_start;
  float range_end;
  float progress = 0.0f;
};

// The loading screen that C_game::LoadMission opens while a mission loads;
// C_mission::GameInit deletes it. None between loads.
extern C_load_progress_screen* g_loading_screen;
