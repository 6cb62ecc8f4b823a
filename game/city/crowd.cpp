// Least form until the city subsystem is built.
#include "game/city/crowd.h"

C_crowd::C_crowd() { type = kActorCrowd; }
C_crowd::~C_crowd() = default;
