// Least form until the traffic is built: the manager drives no car.
#include "game/city/traffic_car.h"

C_traffic_car::C_traffic_car() { type = kActorTrafficCar; }
C_traffic_car::~C_traffic_car() = default;

void C_traffic_car::RemoveAllCars() {}

void SetTrafficVisible(bool) {}
