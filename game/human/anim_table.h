// The human animation table and the motion cache.
#pragma once

#include <cstdint>

// Record {animation file name, id}; the table ends with id 0xffff. A '?' in a
// name stands for the side letter.
struct S_anim_table_entry {
  const char* file;
  uint32_t id;
};

extern const S_anim_table_entry* g_anim_table;
extern int32_t g_motion_keep_count;

void BuildAnimIndex();
// The table is the empty one again.
void FreeAnimIndex();
// Loads a motion file (".tck") into the motion cache unless it is there.
void LoadMotionFile(const char* name);
// Frees motion records down to g_motion_keep_count (all of them at 0 or below).
void TrimMotionCache();
// Number of motion records the motion cache holds.
int32_t GetMotionCacheCount();
void ClearMotionCache();

void CreateHumanForceFeedback();
void ReleaseHumanForceFeedback();
