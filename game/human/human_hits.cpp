// Hits, damage and death of a person; least form until built.
#include "game/human/human.h"

bool C_human::MayHurt(const C_human*, const C_human*) { return true; }
