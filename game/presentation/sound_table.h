// The sound definition table ("tables\sounds.dat") and ConstructSound.
#pragma once

#include <cstdint>

class Y3D_frame;

class C_sound_table {
public:
  bool Load(const char* path);
  void Clear();
};

extern C_sound_table g_sound_table;

// Configures an engine sound frame from the table entry of the id; false when
// no entry has it, the entry is disabled or the file fails to load.
bool ConstructSound(C_sound_table* table, Y3D_frame* sound, int32_t id);
