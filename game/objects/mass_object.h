// The physical object whose mass follows its volume (actor type 35).
#pragma once

#include "game/objects/rigid_body.h"

class C_mass_object : public C_rigid_body {
public:
  C_mass_object();
  ~C_mass_object() override;
};
