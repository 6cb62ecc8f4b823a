// Applying a set-up to the vehicle. Least form until the application is
// built: the mass test, and the copy the vehicle runs with.
#include "game/vehicle/vehicle.h"

bool C_vehicle::ApplyParams(S_car_setup& s, uint32_t) {
  if (!(s.mass > 0.0f)) return false;
  params.setup_mass = s.mass;
  setup = s;
  return true;
}
