// Progress of a mission load on the loading screen.
//
// The engine's scene loader reports the scene file (event 8) over the first
// half of the bar; the game's own readers report event 10000 over the second
// half. Phase 0 starts a bar, 1 moves it, 2 ends it.
#pragma once

#include <cstdint>

class C_load_progress_screen;

inline constexpr int32_t kProgressSceneFile = 8;
inline constexpr int32_t kProgressGameData = 10000;

// The loading screen that C_game::LoadMission opens; C_mission::GameInit
// deletes it.
extern C_load_progress_screen* g_loading_screen;
// A loading screen the callback opens for itself when there is none.
extern C_load_progress_screen* g_progress_screen;
// The progress value last drawn.
extern float g_progress_last;

// Draws the progress; the fourth word is not used.
void LoadProgressCallback(int32_t event, float value, int32_t phase, int32_t context);
