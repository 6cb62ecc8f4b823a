// Least form until the rigid bodies are built: impulses change the velocity;
// nothing is simulated.
#include "game/objects/rigid_body.h"

#include <algorithm>

std::vector<C_rigid_body*> g_rigid_bodies;

C_rigid_body::C_rigid_body() { g_rigid_bodies.push_back(this); }

C_rigid_body::~C_rigid_body() {
  auto it = std::find(g_rigid_bodies.begin(), g_rigid_bodies.end(), this);
  if (it != g_rigid_bodies.end()) g_rigid_bodies.erase(it);
}

void C_rigid_body::ApplyImpulse(const S_vector& impulse, const S_vector&) {
  SetMode(kModeActive);
  if (mass > 0.0f) velocity += impulse * (1.0f / mass);
}

void C_rigid_body::ForgetActor(C_actor*) {}

void C_rigid_body::UpdateBoundVolume(const S_rb_box_params& params) {
  mass = params.mass;
  velocity = params.velocity;
  friction = params.friction;
}

void C_rigid_body::SetMassParams(const S_rb_wheel_params& params) {
  mass = params.mass;
  radius = params.radius;
  width = params.width;
  rolling_coefficient = params.rolling_coefficient;
  friction = params.friction;
  velocity = params.velocity;
}
