// Commands and queries of a car; least form until built.
#include "game/vehicle/car.h"

void C_car::AfterPlacement() {}
float C_car::GetDamage() const { return 0.0f; }

void C_car::GetWheelFlags(uint8_t* flags, int32_t wheel_count) const {
  for (int32_t i = 0; flags && i < wheel_count; ++i) flags[i] = 0;
}
void C_car::SetWheelFlags(const uint8_t*, int32_t) {}
bool C_car::IsUsable(int32_t) const { return true; }
bool C_car::Repair(int32_t) { return true; }
void C_car::Reset(int32_t flags) { last_reset_flags = flags; }

int32_t C_car::SetShowEnergy(int32_t value) {
  int32_t previous = damage.energy_display;
  damage.energy_display = value;
  return previous;
}

void C_car::SetSpeed(float speed, int32_t) { vehicle.motion.speed = speed; }
