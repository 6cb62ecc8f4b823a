// The generic physical object (actor type 32).
#pragma once

#include "game/objects/rigid_body.h"

class C_phys_object : public C_rigid_body {
public:
  C_phys_object();
  ~C_phys_object() override;

  int32_t impact_sound_kind = -1;  // the sound of its landing; -1 none
  uint32_t object_flags = 0;       // 0x80000: let go by a person's hand
};
