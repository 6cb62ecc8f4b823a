// Least form until the effects subsystem is built: nothing is emitted.
#include "game/presentation/effects.h"

C_effects::C_effects() = default;
C_effects::~C_effects() = default;

int32_t C_effects::Emit(uint32_t, const S_vector*, const S_vector*, int32_t, Y3D_frame*) {
  return -1;
}
void C_effects::Stop(int32_t) {}
bool C_effects::IsActive(int32_t) const { return false; }
void C_effects::SetEnabled(int32_t, bool) {}
void C_effects::Tick(int32_t) {}
void C_effects::LoadMissionEffects() {}
void C_effects::GameInit() { started = 1; }
void C_effects::GameDone() { started = 0; }
