// The vehicle's drive train; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::SetFuel(float amount) {
  if (amount > drive.tank_size) amount = drive.tank_size;
  if (amount < 0.0f) amount = 0.0f;
  drive.fuel = amount;
}
