// C_pumper: the attendant of a gas station (actor type 25, "Pumper").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_car;

class C_pumper : public C_actor {
public:
  C_pumper();
  ~C_pumper() override;

  // Whether the attendant serves the car: 1 offers, 2 refuses (the use
  // ends), anything else is not this attendant.
  int32_t CheckService(C_car* car);
  // Starts the service scene for the car.
  void Serve(C_car* car);

  int32_t number = 0;
  uint8_t busy = 0;
  // Until the service scene is built: the answer CheckService gives, and
  // the number of services asked for.
  int32_t service_answer = 0;
  int32_t services_started = 0;
};

// The actor as a gas station attendant (type 25), or null.
inline C_pumper* AsPumper(C_actor* actor) {
  return actor && actor->type == kActorPumper ? static_cast<C_pumper*>(actor) : nullptr;
}
inline const C_pumper* AsPumper(const C_actor* actor) {
  return actor && actor->type == kActorPumper ? static_cast<const C_pumper*>(actor) : nullptr;
}

// Whether the attendant with that number is free.
bool PumperCanWork(int32_t number);
