// C_box: a crate, barrel or similar loose object (actor type 9, "Box").
#pragma once

#include "game/framework/actor.h"

class C_box : public C_actor {
public:
  C_box();
  ~C_box() override;
};
