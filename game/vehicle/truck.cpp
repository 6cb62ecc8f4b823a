// Least form until the truck is built.
#include "game/vehicle/truck.h"

C_truck::C_truck() { subtype = 3; }
C_truck::~C_truck() = default;
