// Least form until the world objects are built.
#include "game/objects/phys_object.h"

C_phys_object::C_phys_object() { type = kActorPhysObject; }
C_phys_object::~C_phys_object() = default;
