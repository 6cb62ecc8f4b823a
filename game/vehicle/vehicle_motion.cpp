// The motion of the vehicle's body; least form until the integration is built.
#include "game/vehicle/vehicle.h"

void C_vehicle::SetVelocity(const S_vector& v) {
  motion.velocity = v;
  motion.speed = v.Length();
}
