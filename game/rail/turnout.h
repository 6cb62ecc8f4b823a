// C_turnout: a hand-operated rail switch (actor type 24, "Turnout").
#pragma once

#include <cstdint>

#include "game/framework/actor.h"

class C_turnout : public C_actor {
public:
  C_turnout();
  ~C_turnout() override;

  // Starts switching the turnout; counted until rail transport is built.
  void Toggle() { ++toggles; }
  int32_t toggles = 0;
};

inline C_turnout* AsTurnout(C_actor* actor) {
  return actor && actor->GetType() == kActorTurnout ? static_cast<C_turnout*>(actor) : nullptr;
}
