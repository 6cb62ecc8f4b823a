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

// The actor as the traffic manager (type 12), or null.
inline C_traffic_car* AsTrafficCar(C_actor* actor) {
  return actor && actor->type == kActorTrafficCar ? static_cast<C_traffic_car*>(actor) : nullptr;
}
inline const C_traffic_car* AsTrafficCar(const C_actor* actor) {
  return actor && actor->type == kActorTrafficCar ? static_cast<const C_traffic_car*>(actor)
                                                  : nullptr;
}

class C_car;
class Y3D_frame;

// Takes the car out of traffic; its driver's model frame, or null.
Y3D_frame* TakeCarFromTraffic(C_car* car);
// The car a person gets into: the same car, or a standalone car that takes a
// traffic car's place (null on failure). The same car until traffic cars
// are built.
C_car* ReplaceTrafficCar(C_car* car);

// Shows (when the mission allows) or hides every traffic car; 1 in
// g_traffic_hidden while hidden.
void SetTrafficVisible(bool on);
extern uint8_t g_traffic_hidden;

// What a blow against a traffic car means to the city: an active traffic
// police car reports its hitter for ramming; a gang car rammed harder than 5
// by the player starts a chase; a traffic car's built-in driver shot dead is
// replaced by his dead model. The car code calls them on every such hit.
void ReportPoliceCarHit(C_car* car, C_actor* hitter, float strength);
void ProvokeGangCar(C_car* car, C_actor* rammer, float strength);
void KillTrafficDriver(C_car* car, Y3D_frame* driver_frame);
