// Least form until the world objects are built.
#include "game/objects/hanging_chain.h"

C_hanging_chain::C_hanging_chain() { type = kActorHangingChain; }
C_hanging_chain::~C_hanging_chain() = default;
