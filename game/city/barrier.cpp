// Least form until the city subsystem is built.
#include "game/city/barrier.h"

C_barrier::C_barrier() { type = kActorBarrier; }
C_barrier::~C_barrier() = default;
