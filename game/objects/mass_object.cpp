// Least form until the world objects are built.
#include "game/objects/mass_object.h"

C_mass_object::C_mass_object() { type = kActorMassObject; }
C_mass_object::~C_mass_object() = default;
