// Least form until scene markers are built: no marker is collected.
#include "game/world/mission.h"

void C_mission::FindRoadblockPoints() { road_blocks.clear(); }
void C_mission::FindAlarmsAndPhones() { alarms.clear(); }
void C_mission::FindTaxiPoints() { taxi_points.clear(); }
void C_mission::FindScreamZones() { scream_zones.clear(); }
void C_mission::UpdateScreamZones() {}
