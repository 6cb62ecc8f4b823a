// C_car_driver: the AI that drives one car along a list of waypoints.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_car;

class C_car_driver {
public:
  C_car_driver();
  ~C_car_driver();

  void AttachCar(C_car* car);
  void Update(int32_t dt_ms);

  C_car* car = nullptr;
  std::vector<S_vector> waypoints;
};
