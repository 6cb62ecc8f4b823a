// The vehicle's controls.
#include "game/vehicle/vehicle.h"

void C_vehicle::ChangeUseCount(bool up) {
  controls.freeze_count += up ? 1 : -1;
  if (controls.freeze_count > 0)
    motion.state_flags |= kVehicleFrozen;
  else
    motion.state_flags &= ~kVehicleFrozen;
}
