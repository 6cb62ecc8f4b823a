// Least form until the credits are built.
#include "game/ui/credits.h"

void ShowCredits(C_profile*) {}
