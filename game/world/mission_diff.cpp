// Least form until the difference file is built: nothing to undo.
#include "game/world/mission.h"

void C_mission::UndoDiff() {}
