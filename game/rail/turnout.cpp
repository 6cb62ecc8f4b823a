// Least form until rail transport is built.
#include "game/rail/turnout.h"

C_turnout::C_turnout() { type = kActorTurnout; }
C_turnout::~C_turnout() = default;
