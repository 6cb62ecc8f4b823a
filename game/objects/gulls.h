// A flock of seagulls (actor type 23).
#pragma once

#include "game/framework/actor.h"

class C_gulls : public C_actor {
public:
  C_gulls();
  ~C_gulls() override;
};
