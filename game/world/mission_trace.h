// Diagnostic hook of the mission runtime: while set, the tick, GameInit,
// GameDone and the release of mission resources name every service they call,
// in call order. None in normal runs, where each call costs one test.
#pragma once

extern void (*g_mission_trace)(const char* call);

inline void MissionTrace(const char* call) {
  if (g_mission_trace) g_mission_trace(call);
}
