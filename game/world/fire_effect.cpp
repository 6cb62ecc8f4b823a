// Least form until burning spots are built: a spot only counts its time down.
#include "game/world/fire_effect.h"

C_fire_effect::C_fire_effect() = default;
C_fire_effect::~C_fire_effect() = default;

void C_fire_effect::Start(const S_vector& at, Y3D_frame* on, int32_t duration_ms, float radius,
                          float power, bool hurts) {
  position = at;
  frame = on;
  remaining_ms = duration_ms;
  squared_radius = radius * radius;
  strength = power;
  damages = hurts ? 1 : 0;
}

bool C_fire_effect::Tick(int32_t dt_ms) {
  remaining_ms -= dt_ms;
  return remaining_ms >= 0;
}

void C_fire_effect::Stop() {}
