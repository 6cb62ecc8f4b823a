// The mission's crowd object (actor type 19): sweeps and hits against the crowd.
#pragma once

#include "game/framework/actor.h"

class C_crowd : public C_actor {
public:
  C_crowd();
  ~C_crowd() override;
};
