// The vehicle's doors and windows; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::SetDoorOpen(int32_t, float, bool) {}
void C_vehicle::SetDoorMaxAngle(int32_t door, float angle) {
  if (door >= 0 && static_cast<size_t>(door) < doors.doors.size())
    doors.doors[static_cast<size_t>(door)].max_angle = angle;
}
void C_vehicle::SetDoorSpeed(int32_t door, float speed) {
  if (door >= 0 && static_cast<size_t>(door) < doors.doors.size())
    doors.doors[static_cast<size_t>(door)].swing_speed = speed;
}
