// Least form until the world objects are built.
#include "game/objects/dropped_item.h"

C_dropped_item::C_dropped_item() { type = kActorDroppedItem; }
C_dropped_item::~C_dropped_item() = default;
