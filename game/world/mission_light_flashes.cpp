// Least form until light flashes and the light cache are built: no flash is
// lit (a flash is only traced) and the cache passes change nothing.
#include "game/world/mission.h"
#include "game/world/mission_trace.h"

void C_mission::UpdateLightFlashes(int32_t) {}
void C_mission::UpdateLightCache() {}
void C_mission::AddLightFlash(const S_vector&, float, int32_t, uint16_t) {
  MissionTrace("C_mission::AddLightFlash");
}
