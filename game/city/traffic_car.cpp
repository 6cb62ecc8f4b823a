// Least form until the traffic is built: the manager drives no car.
#include "game/city/traffic_car.h"

#include "game/world/mission_trace.h"

C_traffic_car::C_traffic_car() { type = kActorTrafficCar; }
C_traffic_car::~C_traffic_car() = default;

void C_traffic_car::RemoveAllCars() {}

uint8_t g_traffic_hidden = 0;

// No car to show or hide yet: only the switch is kept.
void SetTrafficVisible(bool on) { g_traffic_hidden = on ? 0 : 1; }

// No traffic drives yet: no car has a driver to hand over.
Y3D_frame* TakeCarFromTraffic(C_car*) { return nullptr; }

// No traffic police, gang cars nor built-in drivers yet: nobody hears of it
// but the mission's service trace.
void ReportPoliceCarHit(C_car*, C_actor*, float) { MissionTrace("ReportPoliceCarHit"); }
void ProvokeGangCar(C_car*, C_actor*, float) { MissionTrace("ProvokeGangCar"); }
void KillTrafficDriver(C_car*, Y3D_frame*) { MissionTrace("KillTrafficDriver"); }
C_car* ReplaceTrafficCar(C_car* car) { return car; }
