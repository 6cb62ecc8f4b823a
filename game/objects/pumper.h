// C_pumper: the attendant of a gas station (actor type 25, "Pumper").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_pumper : public C_actor {
public:
  C_pumper();
  ~C_pumper() override;

  int32_t number = 0;
  uint8_t busy = 0;
};

// Whether the attendant with that number is free.
bool PumperCanWork(int32_t number);
