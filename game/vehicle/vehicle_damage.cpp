// Damage and deformation of the vehicle; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::ResetDamage(int32_t) {}
