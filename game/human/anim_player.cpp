// Least form until the human subsystem is built.
#include "game/human/anim_player.h"

void C_anim_player::Update(int32_t) {}
void C_anim_player::Reset() { busy = 0; }
