// Least form until the traffic is built: the manager drives no car.
#include "game/city/traffic_car.h"

C_traffic_car::C_traffic_car() { type = kActorTrafficCar; }
C_traffic_car::~C_traffic_car() = default;

void C_traffic_car::RemoveAllCars() {}

void SetTrafficVisible(bool) {}

// No traffic drives yet: no car has a driver to hand over.
Y3D_frame* TakeCarFromTraffic(C_car*) { return nullptr; }
C_car* ReplaceTrafficCar(C_car* car) { return car; }
