// The vehicle's doors and windows; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::SetDoorOpen(int32_t, float, bool) {}
