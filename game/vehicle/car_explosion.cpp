// A car's explosion and torn-off parts; least form until built.
#include "game/vehicle/car.h"

void C_car::Explode(int32_t) {}
