// Least form until the world objects are built.
#include "game/objects/glass.h"

C_glass::C_glass() { type = kActorGlass; }
C_glass::~C_glass() = default;

int32_t g_glass_count = 0;

void TickGlass() {}
void BreakGlassFrame(Y3D_frame*, const S_vector*, const S_vector*, float) {}
void SwapToDamagedModel(Y3D_frame*, const S_vector*, const S_vector*, float) {}
