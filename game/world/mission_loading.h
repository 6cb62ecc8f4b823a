// Helpers of mission loading (C_game::LoadMission and C_game::LoadScene2).
#pragma once

#include <cstdint>
#include <string>

#include "platform/y3d_types.h"

class C_chunk_file;
class Y3D_frame;

// Whether the mission has a city cache, which splits the second half of the
// progress bar: 0 none, 1 while the scene object file is read (0 to 0.2),
// 2 while the city cache is read (0.2 to 1).
extern int32_t g_cache_phase;

// The engine's progress callback for the scene file: messages (16) and
// loaded frames (32) are dropped, the rest goes to C_game::LoadProgressCallback.
int32_t LoadMissionProgress(uint32_t event, Y3D_arg value, uint32_t phase, void* context);
// Why the last C_game::LoadMission failed ("missions\freeride\scene2.bin is
// missing"); empty after a load that succeeded.
const std::string& LastMissionLoadFailure();
// Replaces that reason: a mission whose files loaded but whose collision tree
// is damaged has not loaded either.
void SetMissionLoadFailure(std::string why);
// Reports how far the game's own reader has come in an open file.
void ReportChunkProgress(const C_chunk_file& file);
// Resets the sound environment of every sector in the frame's subtree.
void ResetSectorTree(Y3D_frame* frame);
