// The motion cache: root-motion tracks (game/presentation/track_file.h) loaded
// on demand from "anims\<name>" and kept by index for the rest of the mission.
// Names compare case-insensitively, searched from the newest record. A trim at
// the mission's end keeps the first g_motion_keep_count records (those the
// first mission preloaded) and drops the rest; every trim that drops records
// moves the epoch on, so a holder of an index can tell it went stale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/presentation/track_file.h"

// One cached track with the name it was first asked for (".tck" file name,
// no folder).
struct S_motion {
  std::string name;
  S_track track;
};

extern std::vector<S_motion> g_motion_cache;
// Records that survive a trim; 0 until the first preload fixes it.
extern int32_t g_motion_keep_count;

// Index of the record of that name, loading it first when absent; -1 when the
// file cannot be opened or is refused (the next call tries it again).
int32_t LoadMotionFile(const char* name);
// Index of the record of that name, or -1; never loads.
int32_t FindMotion(const char* name);
// The record at an index, or null when out of range.
const S_motion* GetMotion(int32_t index);
// Empties a record's samples.
void FreeMotionRecord(S_motion& record);
// Back to the keep count (everything at 0 or below).
void TrimMotionCache();
int32_t GetMotionCacheCount();
// Every record gone (program shutdown and the shell's reset).
void ClearMotionCache();
// Moves on whenever records are dropped.
uint32_t GetMotionCacheEpoch();

// Displacement from the last sample back to the first, and the facing at the
// start, both in the frame of the motion's end (turned by the angle from the
// last direction to the first when the track has directions, else (0, 0, 1)
// and the raw offset). False when the track cannot be loaded.
bool GetMotionOffsets(const char* name, S_vector* offset, S_vector* facing);
// The last position sample.
bool GetMotionEndPos(const char* name, S_vector* pos);
// The sample k = 250 / interval places before the end (positions[n - k], the
// last one for k = 0; k at most n - 1); false for motions of 250 ms or less.
bool GetMotionNearEndPos(const char* name, S_vector* pos);
