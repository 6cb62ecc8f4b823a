// Least form until the boxes are built.
#include "game/objects/box.h"

C_box::C_box() { type = kActorBox; }
C_box::~C_box() = default;
