// What the traffic asks of packages built later, and the police of the
// traffic: the police's pool of road-block cars, the traffic's police cars
// the police crew, and the state of a bridge that cars must not drive onto
// while it is raised.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_car;
class Y3D_frame;

// True when the police's road-block car pool takes the car back.
bool ReturnRoadBlockCar(C_car* car);
// Up to count of the traffic's police cars near the target (within the
// squared distance; with ahead_only only those the target is not behind;
// with allowed only that one or one whose driver died) become police car
// actors appended to out.
void SpawnPoliceCar(C_actor* target, std::vector<C_car*>& out, int32_t count, bool ahead_only,
                    C_car* allowed, float max_distance_squared);
// A police car the traffic took back leaves it again (mission end).
void RemoveCarFromTraffic(C_car* car);
// A bridge's state: 0 while down (the road over it open).
int32_t GetBridgeState(const C_actor* bridge);
// The light state word a bridge keeps for the road over it: 7 while the road
// is open, 1 while it is closed.
const int32_t* GetBridgeLightWord(const C_actor* bridge);
