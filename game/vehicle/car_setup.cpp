// A car's set-up levels from the vehicle table; least form until built.
#include "game/vehicle/car.h"

int32_t C_car::GetLevelCount() const { return 0; }
int32_t C_car::GetLevel() const { return setup.level; }
bool C_car::SetLevel(int32_t) { return false; }
