// Least form until the loose objects are built.
#include "game/objects/loose_objects.h"

void C_loose_objects::Add(Y3D_frame*, const S_vector*, const char*, int32_t) {}
void C_loose_objects::Done() { group_count = 0; }
bool C_loose_objects::Init(int32_t groups) {
  group_count = groups;
  return true;
}
void C_loose_objects::Tick(int32_t) {}
