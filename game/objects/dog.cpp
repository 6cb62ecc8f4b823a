// Least form until the dog is built.
#include "game/objects/dog.h"

#include "game/human/motion_cache.h"

C_dog::C_dog() { type = kActorDog; }
C_dog::~C_dog() = default;

void C_dog::LoadAnims() {
  LoadMotionFile("DturnL.tck");
  LoadMotionFile("DturnR.tck");
  LoadMotionFile("Ddeath.tck");
}
