// C_truck: the rideable car; its type word stays 4, its subtype is 3.
#pragma once

#include "game/vehicle/car.h"

class C_truck : public C_car {
public:
  C_truck();
  ~C_truck() override;
};
