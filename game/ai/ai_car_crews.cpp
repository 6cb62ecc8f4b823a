// Least form until the car crews are built.
#include "game/ai/ai_car_crews.h"

void C_ai_car_crews::ForgetActor(C_actor*) {}
void C_ai_car_crews::GameInit() {}
void C_ai_car_crews::GameDone() {}
void C_ai_car_crews::Update() {}
