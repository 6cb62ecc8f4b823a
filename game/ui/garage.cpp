// Least form until the garages are built: no car belongs to the garage.
#include "game/ui/garage.h"

C_garage g_garage;

bool C_garage::IsGarageCar(const C_car*) const { return false; }
void C_garage::SetupMission() {}
void C_garage::StoreCars(C_car*) {}
