// A person's head and torso turning; least form until built.
#include "game/human/human.h"

bool C_human::LookAt(const S_vector&) { return true; }
void C_human::ResetLook() { look.look_target_frame = nullptr; }
