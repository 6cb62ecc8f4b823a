// The vehicle's doors and windows, reached by seat index; the swing itself
// (UpdateDoors) is a least form until built.
#include "game/vehicle/vehicle.h"

#include "platform/y3d_frame.h"

namespace {

S_vehicle_door* SeatDoor(std::vector<S_vehicle_seat>& seats, int32_t seat) {
  if (seat < 0 || static_cast<size_t>(seat) >= seats.size()) return nullptr;
  return seats[static_cast<size_t>(seat)].door;
}

}  // namespace

void C_vehicle::SetDoorOpen(int32_t seat, float opening, bool at_once) {
  S_vehicle_door* door = SeatDoor(loads.seats, seat);
  if (!door) return;
  door->target_angle = opening * door->max_angle;
  door->flags |= kDoorMoving;
  if (!at_once) {
    NotifyChange();
    return;
  }
  door->angle = door->target_angle;
  // One tiny update places the door without a sound.
  const uint8_t sounds_were = sounds.sounds_on;
  sounds.sounds_on = 0;
  UpdateDoors(0.000001f);
  sounds.sounds_on = sounds_were;
  if (door->frame) door->frame->Update();
}

void C_vehicle::SetDoorMaxAngle(int32_t seat, float angle) {
  if (S_vehicle_door* door = SeatDoor(loads.seats, seat)) door->max_angle = angle;
}

float C_vehicle::SetDoorSpeed(int32_t seat, float speed) {
  S_vehicle_door* door = SeatDoor(loads.seats, seat);
  if (!door) return 0.0f;
  const float previous = door->swing_speed;
  door->swing_speed = speed;
  return previous;
}

void C_vehicle::UpdateDoors(float) {}
