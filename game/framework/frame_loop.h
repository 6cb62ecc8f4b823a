// The mission frame loop, mission switching with the player and his car
// carried across, the engine's callbacks during a frame and while a scene
// loads, and the input devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/math3d.h"

class C_actor;
class C_load_progress_screen;
class YJoy_base;
class YJoy_device;

// ---- the mission-change request (the script's "CHANGE_MISSION") ----
inline constexpr size_t kMissionNameSize = 32;  // 31 characters and the terminator
extern bool g_mission_change;
extern char g_next_mission[kMissionNameSize];
// The frame of the next mission where the carried actor is put; empty: nothing is carried.
extern char g_entry_frame_name[kMissionNameSize];
// The carried actor: the player's car when he drives, else the player himself.
extern C_actor* g_player_car;
// The player when he sits in g_player_car, else none.
extern C_actor* g_player;
// Placement of g_player_car relative to the frame of the program that asked.
extern S_vector g_carried_pos, g_carried_dir, g_carried_up;
// km/h; above 0 the carried car drives on, 0 it is settled, below 0 it keeps what it has.
extern float g_carried_speed;

// Copy a name into the request, cut to 31 characters.
void SetNextMission(const char* name);
void SetEntryFrameName(const char* name);

// "missions\<mission>\tree.klz", the mission's collision tree.
std::string MissionTreePath(const char* mission);

// Set while the intro mission runs (Escape then skips its cut-scenes).
extern bool g_intro_running;

// The loading screen that LoadProgressCallback opens when the loader opened none.
extern C_load_progress_screen* g_progress_screen;
extern float g_progress_last;

extern YJoy_base* g_yjoy_base;
// The input devices in creation order.
extern std::vector<YJoy_device*> g_input_devices;

// Frame time limits of the mission loop.
inline constexpr int32_t kMinFrameMs = 16;
inline constexpr int32_t kMaxFrameMs = 83;

// What the frame loops have played since start-up, for the run's last line:
// every mission a loop ran (the one it ended in, and each one left by a
// mission change) and every frame.
struct S_play_totals {
  uint32_t missions = 0;
  uint64_t frames = 0;
};
extern S_play_totals g_play_totals;

// Runs the current mission until it ends, is left from the pause menu, or a
// mission change fails.
void RunFrameLoop();
// Performs the pending mission change. False when the new mission did not
// load: the carried actors are released and the frame loop must end.
bool ChangeMission();

// The engine's progress report while a scene loads (event 8 the scene file,
// 10000 the game's own steps; phase 0 start, 1 progress, 2 end).
void LoadProgressCallback(uint32_t event, float value, uint32_t phase, uintptr_t unused);
// Called by the scene while it renders; event 2 draws the HUD and the menus.
int32_t SceneEventCallback(uint32_t event, uintptr_t, uintptr_t);

void InputStartup(InstanceHandle instance);
void InputShutdown();
