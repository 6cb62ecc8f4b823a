// C_truck: the rideable car; its type word stays 4, its subtype is 3. People
// without seats ride on its loading area (C_human::RideTruck): they stand at
// the rider place and their collision volumes are carried in the truck's
// space in rider_volumes instead of the world's grid.
#pragma once

#include <vector>

#include "game/vehicle/car.h"

struct S_coll_volume;

// The subtype word of a truck; its type word stays kActorCar.
inline constexpr int32_t kTruckSubtype = 3;

class C_truck : public C_car {
public:
  C_truck();
  ~C_truck() override;

  // Adds the person to the riders once; RemoveRider takes it out.
  void AddRider(C_actor* human);
  void RemoveRider(C_actor* human);
  // A rider that goes away leaves neither itself nor its volumes behind.
  void ForgetRider(const C_actor* actor);

  uint8_t rider_flag = 0;  // riders allowed
  // Where a rider stands and faces, in the truck's space.
  S_vector rider_pos{0.0f, 0.0f, 0.0f};
  S_vector rider_dir{0.0f, 0.0f, 1.0f};
  // Collision volumes carried in the truck's space (borrowed from riders).
  std::vector<S_coll_volume*> rider_volumes;
  std::vector<C_actor*> riders;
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
