// The truck's riders; the rest of the truck is that of a car.
#include "game/vehicle/truck.h"

#include <algorithm>

#include "game/navigation/collision_world.h"

C_truck::C_truck() { subtype = kTruckSubtype; }
C_truck::~C_truck() = default;

void C_truck::AddRider(C_actor* human) {
  if (human && std::find(riders.begin(), riders.end(), human) == riders.end())
    riders.push_back(human);
}

void C_truck::RemoveRider(C_actor* human) { std::erase(riders, human); }

void C_truck::ForgetRider(const C_actor* actor) {
  std::erase(riders, actor);
  std::erase_if(rider_volumes, [&](const S_coll_volume* v) { return v->owner == actor; });
}
