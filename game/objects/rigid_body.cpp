// Least form until the rigid bodies are built: impulses change the velocity,
// the contact terms are a point mass's; nothing is simulated.
#include "game/objects/rigid_body.h"

#include <algorithm>

#include "platform/y3d_frame.h"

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

void C_rigid_body::GetContactTerms(const S_vector& point, const S_vector&, S_vector* offset,
                                   S_vector* point_velocity, float* body_mass,
                                   S_vector* term) const {
  const S_vector centre = frame ? frame->GetWorldPos() : pos;
  const S_vector r = point - centre;
  if (offset) *offset = r;
  if (point_velocity) *point_velocity = velocity - angular_velocity.Cross(r);
  if (body_mass) *body_mass = mass;
  if (term) *term = S_vector(0.0f, 0.0f, 0.0f);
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
