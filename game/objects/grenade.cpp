// Least form until the thrown objects are built.
#include "game/objects/grenade.h"

C_grenade::C_grenade() { type = kActorGrenade; }
C_grenade::~C_grenade() = default;
