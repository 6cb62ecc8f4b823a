// Least form until the doors are built: the door changes state at once.
#include "game/objects/door.h"

C_door::C_door() { type = kActorDoor; }
C_door::~C_door() = default;

void C_door::EnableUse(bool) {}

int32_t C_door::Open(int32_t action, C_actor*, int32_t, int32_t) {
  if (locked && action == 2) return 0;
  door_state = action == 2 ? kDoorOpen : kDoorClosed;
  return 1;
}

void C_door::SetOpenPose(float opening) {
  if (opening < 0.0f) opening = 0.0f;
  if (opening > 1.0f) opening = 1.0f;
  door_angle = opening * max_angle;
}
