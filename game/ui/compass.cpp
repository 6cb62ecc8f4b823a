/*
 * Keeps one target pointer for the whole program, without owning it.
 */
#include "game/ui/compass.h"

namespace {
const void* g_compass_target = nullptr;
}

void SetCompassTarget(const void* target) { g_compass_target = target; }
const void* GetCompassTarget() { return g_compass_target; }
