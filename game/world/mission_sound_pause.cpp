// Least form until the sound pause is built: nothing is paused.
#include "game/world/mission.h"

void C_mission::PauseSounds() {}
void C_mission::ResumeSounds(bool) {}
