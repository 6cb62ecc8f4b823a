// Least form until the pedestrian behaviour, the police units and the bridge
// are built: the figure stays where it got out, the road-block pool neither
// gives nor takes a car or a policeman, and every bridge is down with its
// road open.
#include "game/city/traffic_later.h"

#include "game/city/pedestrians.h"

void SpawnPedestrianFromCar(Y3D_frame* figure, const S_vector&, const S_vector&) {
  SpawnPedestrianAtFrame(figure, 0);
}

bool ReturnRoadBlockCar(C_car*) { return false; }

C_car* TakeRoadBlockCarByModel(const char*) { return nullptr; }

bool ReturnRoadBlockPoliceman(C_actor*) { return false; }

int32_t GetBridgeState(const C_actor*) { return 0; }

const int32_t* GetBridgeLightWord(const C_actor*) {
  static const int32_t kOpen = 7;
  return &kOpen;
}
