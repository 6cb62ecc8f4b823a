// Least form until the human subsystem is built: an empty table and cache.
#include "game/human/anim_table.h"

namespace {
const S_anim_table_entry kEmptyTable[] = {{"", 0xffff}};
}  // namespace

const S_anim_table_entry* g_anim_table = kEmptyTable;
int32_t g_motion_keep_count = 0;

void BuildAnimIndex() {}
void FreeAnimIndex() { g_anim_table = kEmptyTable; }
void LoadMotionFile(const char*) {}
void TrimMotionCache() {}
int32_t GetMotionCacheCount() { return 0; }
void ClearMotionCache() {}
void CreateHumanForceFeedback() {}
void ReleaseHumanForceFeedback() {}
