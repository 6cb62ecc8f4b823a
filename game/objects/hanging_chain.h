// A hanging chain that moving things push (actor type 29).
#pragma once

#include "game/framework/actor.h"

class C_hanging_chain : public C_actor {
public:
  C_hanging_chain();
  ~C_hanging_chain() override;
};
