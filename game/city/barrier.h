// The road-block barrier (actor type 31).
#pragma once

#include "game/framework/actor.h"

class C_barrier : public C_actor {
public:
  C_barrier();
  ~C_barrier() override;
};
