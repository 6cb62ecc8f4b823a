// C_bottle: a thrown object on a ballistic path (actor type 10), and the base
// of grenades, stones and shell cases.
#pragma once

#include "game/framework/actor.h"

class C_bottle : public C_actor {
public:
  C_bottle();
  ~C_bottle() override;

  // Sets the throw velocity and starts the flight.
  void Throw(const S_vector* velocity);

  S_vector flight_dir{0.0f, 0.0f, 1.0f};
  float flight_speed = 0.0f;
  float fall_speed = 0.0f;
};
