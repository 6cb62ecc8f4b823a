// Least form until the detector is built: its program is owned by it.
#include "game/objects/detector.h"

C_detector::C_detector() : program(this) {
  type = kActorDetector;
  program.owner = this;
}

C_detector::~C_detector() = default;

void C_detector::Use() {}
