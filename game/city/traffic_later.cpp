// Least form until the police units and the bridge are built: the
// road-block pool takes no car back, and every bridge is down with its road
// open.
#include "game/city/traffic_later.h"

bool ReturnRoadBlockCar(C_car*) { return false; }

int32_t GetBridgeState(const C_actor*) { return 0; }

const int32_t* GetBridgeLightWord(const C_actor*) {
  static const int32_t kOpen = 7;
  return &kOpen;
}
