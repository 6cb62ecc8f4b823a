// Least form until the thrown objects are built.
#include "game/objects/stone.h"

C_stone::C_stone() { type = kActorStone; }
C_stone::~C_stone() = default;
