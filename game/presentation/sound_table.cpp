// Least form until the sound table is built: no entry exists.
#include "game/presentation/sound_table.h"

C_sound_table g_sound_table;

bool C_sound_table::Load(const char*) { return false; }
void C_sound_table::Clear() {}

bool ConstructSound(C_sound_table*, Y3D_frame*, int32_t) { return false; }
