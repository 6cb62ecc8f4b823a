// What the traffic asks of packages built later: the pedestrian who leaves a
// traffic car at a roadside stop, the police's pool of road-block cars, and
// the state of a bridge that cars must not drive onto while it is raised.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;
class C_car;
class Y3D_frame;

// The figure that got out of a traffic car walks first to a, then to b, and
// goes on as a pedestrian.
void SpawnPedestrianFromCar(Y3D_frame* figure, const S_vector& a, const S_vector& b);
// True when the police's road-block car pool takes the car back.
bool ReturnRoadBlockCar(C_car* car);
// An idle road-block car of the model from the police's pool, or null.
C_car* TakeRoadBlockCarByModel(const char* model);
// True when the police take the person back as one of their road-block men.
bool ReturnRoadBlockPoliceman(C_actor* person);
// A bridge's state: 0 while down (the road over it open).
int32_t GetBridgeState(const C_actor* bridge);
// The light state word a bridge keeps for the road over it: 7 while the road
// is open, 1 while it is closed.
const int32_t* GetBridgeLightWord(const C_actor* bridge);
