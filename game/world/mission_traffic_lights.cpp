// Least form until traffic lights and signs are built: none is found.
#include "game/world/mission.h"

void C_mission::FindTrafficLights() { traffic_lights.clear(); }
void C_mission::UpdateTrafficLights() {}
void C_mission::ClearTrafficLights() { traffic_lights.clear(); }
void C_mission::FindTrafficSigns() { traffic_signs.clear(); }
