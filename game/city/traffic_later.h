// What the traffic asks of the police's road-block pools (their cars and
// policemen) and the state of a bridge that cars must not drive onto while it
// is raised.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_car;
class Y3D_frame;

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
