// C_turnout: a hand-operated rail switch (actor type 24, "Turnout").
#pragma once

#include "game/framework/actor.h"

class C_turnout : public C_actor {
public:
  C_turnout();
  ~C_turnout() override;
};
