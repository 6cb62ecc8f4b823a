// Least form until traffic lights and signs are built: none is found and no
// city object is knocked over.
#include "game/world/mission.h"
#include "game/world/mission_trace.h"

void C_mission::FindTrafficLights() { traffic_lights.clear(); }
void C_mission::UpdateTrafficLights() {}
void C_mission::ClearTrafficLights() { traffic_lights.clear(); }
void C_mission::FindTrafficSigns() { traffic_signs.clear(); }
void C_mission::KnockCityObject(S_coll_element*, const S_vector&, const S_vector&, C_actor*) {
  MissionTrace("C_mission::KnockCityObject");
}
