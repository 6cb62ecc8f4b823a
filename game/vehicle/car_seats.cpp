// A car's seats and their use areas; the use areas join with the seats.
#include "game/vehicle/car.h"

void C_car::EnableUse(bool disabled) { seating.use_disabled = disabled ? 1 : 0; }

C_human* C_car::GetSeatOccupant(int32_t seat) const {
  if (seat < 0 || static_cast<size_t>(seat) >= seating.seats.size()) return nullptr;
  return seating.seats[static_cast<size_t>(seat)].occupant;
}

void C_car::SetDoorDisabled(int32_t door, bool disabled) {
  if (door < 0 || door > 31) return;
  uint32_t& mask = seating.door_disabled_mask;
  mask = disabled ? mask | (1u << door) : mask & ~(1u << door);
}

void C_car::SetSeatOccupant(C_human* human, int32_t seat, int32_t) {
  if (seat < 0 || static_cast<size_t>(seat) >= seating.seats.size()) return;
  S_car_seat& s = seating.seats[static_cast<size_t>(seat)];
  if (human && !s.exists) return;
  s.occupant = human;
}

void C_car::RegisterSeatAreas() {}
void C_car::RemoveSeatAreas() {}
