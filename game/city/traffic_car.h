// C_traffic_car: the city traffic manager (actor type 12, "Traffic_car").
#pragma once

#include "game/framework/actor.h"

class C_traffic_car : public C_actor {
public:
  C_traffic_car();
  ~C_traffic_car() override;

  // Takes every car that it drives out of traffic.
  void RemoveAllCars();
};

// Shows (when the mission allows) or hides every traffic car.
void SetTrafficVisible(bool on);
