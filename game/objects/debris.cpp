// Least form until the debris is built.
#include "game/objects/debris.h"

void C_debris::Done() {}
void C_debris::Init(float g) { gravity = g; }
void C_debris::Tick(int32_t) {}
