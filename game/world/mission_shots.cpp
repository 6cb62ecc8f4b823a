// Least form until shots are built: no bullet flies.
#include "game/world/mission.h"

void C_mission::UpdateShots(int32_t) {}
