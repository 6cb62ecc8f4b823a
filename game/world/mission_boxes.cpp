// Least form until carried boxes are built: no box is kept.
#include "game/world/mission.h"

void C_mission::RemoveBox(Y3D_frame*) {}
