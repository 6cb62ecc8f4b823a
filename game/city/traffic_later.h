// What the traffic asks of packages built later: the police's pool of
// road-block cars, and the state of a bridge that cars must not drive onto
// while it is raised.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;
class C_car;
class Y3D_frame;

// True when the police's road-block car pool takes the car back.
bool ReturnRoadBlockCar(C_car* car);
// A bridge's state: 0 while down (the road over it open).
int32_t GetBridgeState(const C_actor* bridge);
// The light state word a bridge keeps for the road over it: 7 while the road
// is open, 1 while it is closed.
const int32_t* GetBridgeLightWord(const C_actor* bridge);
