// The mission frame loop, mission switching with the player and his car
// carried across, the engine's callback during a frame, and the input devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/math3d.h"

class YJoy_base;
class YJoy_device;

// "missions\<mission>\tree.klz", the mission's collision tree.
std::string MissionTreePath(const char* mission);

// Set while the intro mission runs (Escape then skips its cut-scenes).
extern bool g_intro_running;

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
// Performs the pending mission change (C_game's mission_change). False when
// the new mission did not load: the carried actors are released and the
// frame loop must end.
bool ChangeMission();

// Called by the scene while it renders; event 2 draws the HUD and the menus.
int32_t SceneEventCallback(uint32_t event, uintptr_t, uintptr_t);

void InputStartup(InstanceHandle instance);
void InputShutdown();
