// Least form until the world objects are built.
#include "game/objects/clock.h"

C_clock::C_clock() { type = kActorClock; }
C_clock::~C_clock() = default;
