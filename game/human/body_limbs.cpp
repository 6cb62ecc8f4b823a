// Least form until the human subsystem is built: nothing is hit.
#include "game/human/body_limbs.h"

int S_body_limbs::HitTest(const S_vector*, const S_vector*, float) const { return 0; }
void S_body_limbs::Build(Y3D_frame*) {}
