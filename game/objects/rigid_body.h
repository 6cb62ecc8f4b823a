// C_rigid_body: the shared base of the small physical objects (glass, car
// parts, physical objects, dropped items, mass objects).
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/actor.h"

// Box-model set-up of a body.
struct S_rb_box_params {
  float mass = 0.0f;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float friction = 0.0f;
  float radius = 0.0f;
  float width = 0.0f;
  float rolling_coefficient = 0.0f;
};

// Wheel-model set-up of a body (a torn-off wheel).
struct S_rb_wheel_params {
  float radius = 0.0f;
  float width = 0.0f;
  float mass = 0.0f;
  S_vector velocity{0.0f, 0.0f, 0.0f};
  float friction = 0.0f;
  float rolling_coefficient = 0.0f;
};

class C_rigid_body : public C_actor {
public:
  C_rigid_body();
  ~C_rigid_body() override;

  // Wakes the body; velocity += impulse / mass, spin from (point - centre) x impulse.
  void ApplyImpulse(const S_vector& impulse, const S_vector& point);
  // The body's terms for a two-body impulse at a world point: offset from
  // the centre of mass, the point's velocity (velocity - angular_velocity x
  // offset), the mass and the inertia term. Until the body keeps a centre
  // and an inertia of its own the centre is its frame's position and the
  // inertia term is zero (a point mass).
  void GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                       S_vector* point_velocity, float* mass, S_vector* term) const;
  // Drops the contact records that point to the actor.
  void ForgetActor(C_actor* actor);
  // Stores the parameters, rests a body slower than 0.00001 and rebuilds the
  // bounding volume and inertia from the frame.
  void UpdateBoundVolume(const S_rb_box_params& params);
  // The wheel model: mass, radius, width, friction, rolling and velocity.
  void SetMassParams(const S_rb_wheel_params& params);

  // The fields other subsystems use so far.
  S_vector velocity{0.0f, 0.0f, 0.0f};
  S_vector angular_velocity{0.0f, 0.0f, 0.0f};
  float mass = 0.0f;
  float friction = 0.0f;
  float radius = 0.0f;
  float width = 0.0f;
  float rolling_coefficient = 0.0f;
};

// The actor as a rigid body, or null: car parts (17), glass (26), physical
// objects (32), mass objects (35) and dropped items (37).
inline bool IsRigidBodyType(int32_t type) {
  return type == kActorCarPart || type == kActorGlass || type == kActorPhysObject ||
         type == kActorMassObject || type == kActorDroppedItem;
}
inline C_rigid_body* AsRigidBody(C_actor* actor) {
  return actor && IsRigidBodyType(actor->type) ? static_cast<C_rigid_body*>(actor) : nullptr;
}
inline const C_rigid_body* AsRigidBody(const C_actor* actor) {
  return actor && IsRigidBodyType(actor->type) ? static_cast<const C_rigid_body*>(actor) : nullptr;
}

// Every rigid body alive; GameInit empties it.
extern std::vector<C_rigid_body*> g_rigid_bodies;
