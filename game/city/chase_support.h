// What the chase manager's frame and its tactics share: the points, lines
// and checks of a chasing car and its target.
#pragma once

#include <vector>

#include "game/city/chase_manager.h"

class C_car_driver;
struct S_driver_waypoint;

namespace chase {

// The car's reference point (its front end) in the world.
S_vector RefPoint(C_car* car);
// A car's simulated position, another actor's world position.
S_vector StoredPos(const C_actor* a);
C_car* TargetCar(const S_chase_entry& e);
// The target car's reference point, a target on foot raised by `raise`, or
// the point raised by `raise`.
S_vector Aim(const S_chase_entry& e, float raise);
// A static-geometry line from `from` along `dir` hits nothing.
bool LineClear(const S_vector& from, const S_vector& dir);
// GetDamage with the damage kind 1.
float Condition(C_car* car);
bool WheelLost(const C_car* car);
bool Overturned(const C_car* car);
bool Stalled(const S_chase_entry& e, int32_t limit_ms);
// Somebody works the car's pedals.
bool Driven(const C_car* car);
float AngleBetween(const S_vector& a, const S_vector& b);
float GrowByAngle(const S_chase_entry& e, float base);
void SetLaneLengths(std::vector<S_driver_waypoint>& w, size_t i);
// The driver's target, target car and the car it waits behind.
void DriverTargets(C_car_driver& d, C_actor* a, C_actor* b, C_actor* c);

}  // namespace chase
