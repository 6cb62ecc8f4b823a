// The generic physical object (actor type 32).
#pragma once

#include "game/objects/rigid_body.h"

class C_phys_object : public C_rigid_body {
public:
  C_phys_object();
  ~C_phys_object() override;
};
