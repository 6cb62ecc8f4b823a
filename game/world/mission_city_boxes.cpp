// Least form until the built-in city boxes are built: no box is made.
#include "game/world/mission.h"

void C_mission::CreateCityBoxes() { city_box_count = 0; }
void C_mission::DestroyCityBoxes() { city_box_count = 0; }
