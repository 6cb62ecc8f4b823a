// A wall clock (actor type 34).
#pragma once

#include "game/framework/actor.h"

class C_clock : public C_actor {
public:
  C_clock();
  ~C_clock() override;
};
