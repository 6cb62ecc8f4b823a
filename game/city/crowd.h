// The mission's crowd object (actor type 19): the one actor that stands for
// every pedestrian in collisions and hits. A pedestrian's volume names it as
// owner; it hands contacts and hits on to the pedestrian they met.
#pragma once

#include "game/framework/actor.h"

class C_crowd : public C_actor {
public:
  C_crowd();
  ~C_crowd() override;

  // Another actor ran into a pedestrian (the one nearest the point).
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  // A shot or blow at the pedestrian whose model is hit_frame (or holds it).
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
};
