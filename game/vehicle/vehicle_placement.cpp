// Placement of the vehicle and its collision registration; least form until built.
#include "game/vehicle/vehicle.h"

void C_vehicle::GameInit() {}
void C_vehicle::GameDone() {}
void C_vehicle::RemoveFrameObjects() {}
void C_vehicle::AddFrameObjects() {}
void C_vehicle::RemovePartObjects() {}
void C_vehicle::AddPartObjects() {}
void C_vehicle::SetCollisions(bool, bool) {}
bool C_vehicle::SetSpecialCollision(bool on) {
  placement.special_collision = on ? 1 : 0;
  return true;
}
void C_vehicle::SyncToFrame(uint32_t) {}
