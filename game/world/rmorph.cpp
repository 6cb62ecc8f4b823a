// Least form until the mesh morph animator is built: no group is read.
#include "game/world/rmorph.h"

C_rmorph::~C_rmorph() { Clear(); }

void C_rmorph::Tick(int32_t) {}
void C_rmorph::Load() {}
void C_rmorph::Clear() { groups = nullptr; }
