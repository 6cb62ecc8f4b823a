// Least form until the thrown objects are built: a throw stores its velocity.
#include "game/objects/bottle.h"

C_bottle::C_bottle() { type = kActorBottle; }
C_bottle::~C_bottle() = default;

void C_bottle::Throw(const S_vector* velocity) {
  if (!velocity) return;
  S_vector v = *velocity;
  float s = v.Length();
  flight_speed = s;
  if (s > 0.0f) flight_dir = v * (1.0f / s);
}
