// A person's model change and instant death; least form until built.
#include "game/human/human.h"

void C_human::ChangeModel(const char*) {}
void C_human::SetDead() { alive = 0; }
