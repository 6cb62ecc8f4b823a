// Least form until light flashes and the light cache are built: no flash is
// lit and the cache passes change nothing.
#include "game/world/mission.h"

void C_mission::UpdateLightFlashes(int32_t) {}
void C_mission::UpdateLightCache() {}
