// C_traffic_person: a pedestrian population (actor type 18, "Traffic_person").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_traffic_person : public C_actor {
public:
  C_traffic_person();
  ~C_traffic_person() override;

  // Per-frame update of the pedestrians while they are switched on; the
  // mission calls it apart from the actor tick (C_actor::Tick), which it hides.
  static void Tick(int32_t dt_ms);

  uint8_t nearest = 0;   // set: compete by plain distance; clear: by radius
  float radius = 0.0f;   // m
  uint8_t selected = 0;  // the selected manager spawns pedestrians
};

// The actor as a pedestrian population (type 18), or null.
inline C_traffic_person* AsTrafficPerson(C_actor* actor) {
  return actor && actor->type == kActorTrafficPerson ? static_cast<C_traffic_person*>(actor)
                                                     : nullptr;
}
inline const C_traffic_person* AsTrafficPerson(const C_actor* actor) {
  return actor && actor->type == kActorTrafficPerson ? static_cast<const C_traffic_person*>(actor)
                                                     : nullptr;
}
