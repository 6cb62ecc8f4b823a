// AI car crews: enemies that fight the same target and follow it by car. The
// running mission holds them (C_mission::car_crews).
#pragma once

class C_actor;

class C_ai_car_crews {
public:
  void ForgetActor(C_actor* actor);
  void GameInit();
  void GameDone();
  void Update();
};
