// A pooled stone thrown out by explosions (actor type 15).
#pragma once

#include "game/objects/bottle.h"

class C_stone : public C_bottle {
public:
  C_stone();
  ~C_stone() override;
};
