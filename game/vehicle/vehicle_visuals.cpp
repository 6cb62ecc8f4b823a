// The vehicle's visual updates; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::UpdateStrips() {}
void C_vehicle::UpdateSteering(float) {}
