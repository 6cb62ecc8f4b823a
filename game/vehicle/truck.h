// C_truck: the rideable car; its type word stays 4, its subtype is 3.
#pragma once

#include "game/vehicle/car.h"

// The subtype word of a truck; its type word stays kActorCar.
inline constexpr int32_t kTruckSubtype = 3;

class C_truck : public C_car {
public:
  C_truck();
  ~C_truck() override;
};

// The actor as a truck (a car of subtype 3), or null.
inline C_truck* AsTruck(C_actor* actor) {
  C_car* car = AsCar(actor);
  return car && car->subtype == kTruckSubtype ? static_cast<C_truck*>(car) : nullptr;
}
inline const C_truck* AsTruck(const C_actor* actor) {
  const C_car* car = AsCar(actor);
  return car && car->subtype == kTruckSubtype ? static_cast<const C_truck*>(car) : nullptr;
}
