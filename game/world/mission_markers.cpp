// Least form until scene markers are built: no marker is collected.
#include "game/world/mission.h"

void C_mission::FindRoadblockPoints() { road_blocks.clear(); }
void C_mission::FindAlarmsAndPhones() { alarms.clear(); }
void C_mission::FindTaxiPoints() { taxi_points.clear(); }
void C_mission::FindScreamZones() { scream_zones.clear(); }
void C_mission::UpdateScreamZones() {}

bool C_mission::IsPhoneFrame(const Y3D_frame* frame) const {
  for (const S_alarm_or_phone& entry : alarms)
    if (frame && entry.frame == frame) return true;
  return false;
}
