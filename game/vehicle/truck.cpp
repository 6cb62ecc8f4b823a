// Least form until the truck is built.
#include "game/vehicle/truck.h"

C_truck::C_truck() { subtype = kTruckSubtype; }
C_truck::~C_truck() = default;
