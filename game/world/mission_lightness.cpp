// Least form until actor lightness is built: no visual is shaded.
#include "game/world/mission.h"

void C_mission::UpdateLitVisuals(int32_t) {}
void C_mission::ClearDetailVisuals() { lit_visuals.clear(); }
