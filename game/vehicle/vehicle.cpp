// Least form until the vehicle simulation is built: the state words are kept.
// The vehicle as a whole; each area's operations are in vehicle_<area>.cpp.
#include "game/vehicle/vehicle.h"

C_vehicle::C_vehicle() = default;
C_vehicle::~C_vehicle() = default;

void C_vehicle::ChangeUseCount(bool up) {
  use_count += up ? 1 : -1;
  if (use_count > 0)
    flags |= 1;
  else
    flags &= ~1u;
}
