// A car's seats and their use areas; least form until built.
#include "game/vehicle/car.h"

void C_car::EnableUse(bool) {}

C_human* C_car::GetSeatOccupant(int32_t seat) const {
  if (seat < 0 || static_cast<size_t>(seat) >= seating.seats.size()) return nullptr;
  return seating.seats[seat].occupant;
}

void C_car::SetDoorDisabled(int32_t door, bool disabled) {
  if (door < 0 || door > 31) return;
  uint32_t& mask = seating.door_disabled_mask;
  mask = disabled ? mask | (1u << door) : mask & ~(1u << door);
}

void C_car::SetSeatOccupant(C_human* human, int32_t seat, int32_t) {
  if (seat < 0 || static_cast<size_t>(seat) >= seating.seats.size()) return;
  seating.seats[seat].occupant = human;
}
