// Least form until the human subsystem is built.
#include "game/human/drop_list.h"

void C_drop_list::Clear() { count = 0; }
void C_drop_list::Reset() { count = 0; }
void C_drop_list::Update(int32_t) {}
