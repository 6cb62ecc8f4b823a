// Least form until the noise list is built: no noise is kept.
#include "game/world/noise_list.h"

void C_noise_list::Clear() {
  written = 0;
  sweep_time = 0;
}

void C_noise_list::ForgetActor(C_actor*) {}
