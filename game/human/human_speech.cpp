// A person's speech lines, reuse and put-down; least form until built.
#include "game/human/human.h"

void C_human::Deactivate() {}
void C_human::Reactivate() { alive = 1; }
void C_human::Say(int32_t) {}
