// A part torn off a car (actor type 17); made by the vehicle code.
#pragma once

#include <cstdint>

#include "game/objects/rigid_body.h"

class C_car_part : public C_rigid_body {
public:
  // The first part alive creates the shared list of 15 resting slots; every
  // part counts itself.
  C_car_part();
  ~C_car_part() override;
};

// The resting car parts, oldest first (15 slots while any part is alive).
extern C_car_part** g_car_parts_resting;
extern int32_t g_car_parts_alive;
