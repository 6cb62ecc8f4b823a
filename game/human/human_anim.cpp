// A person's animation states and notifications; least form until built.
#include "game/human/human.h"

void C_human::ChangeAnim(const char*, const char*) {}
int32_t C_human::PlayAnim(const S_play_anim&) { return 0; }
