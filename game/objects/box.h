// C_box: a crate, barrel or similar loose object (actor type 9, "Box").
#pragma once

#include "game/framework/actor.h"

class C_box : public C_actor {
public:
  C_box();
  ~C_box() override;

  // The box's terms for a two-body impulse at a world point: offset from its
  // centre, the point's velocity (velocity + angular velocity x offset), its
  // mass and inertia term. Until the box keeps a state of its own it stands
  // still at its frame's position with no mass, which a car does not push.
  void GetContactTerms(const S_vector& point, const S_vector& normal, S_vector* offset,
                       S_vector* point_velocity, float* mass, S_vector* term) const;
};
