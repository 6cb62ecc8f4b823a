// Least form until the force-feedback service is built.
#include "game/presentation/force_feedback.h"

void C_force_feedback::GameInit() {}
void C_force_feedback::GameDone() {}
void C_force_feedback::ResetIds() { next_id = 0; }
void C_force_feedback::Tick(int32_t) {
  accumulator += 1000;
  if (accumulator > period) accumulator -= period;
}
