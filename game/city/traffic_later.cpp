// Least form until the pedestrian behaviour and the police units are built:
// the figure stays where it got out and the road-block pool takes no car
// back. The bridges answer with their own state and traffic word.
#include "game/city/traffic_later.h"

#include "game/city/pedestrians.h"
#include "game/objects/bridge.h"

void SpawnPedestrianFromCar(Y3D_frame* figure, const S_vector&, const S_vector&) {
  SpawnPedestrianAtFrame(figure, 0);
}

bool ReturnRoadBlockCar(C_car*) { return false; }

int32_t GetBridgeState(const C_actor* bridge) {
  const C_bridge* b = AsBridge(bridge);
  return b ? b->GetState() : kBridgeDown;
}

const int32_t* GetBridgeLightWord(const C_actor* bridge) {
  static const int32_t kOpen = kBridgeRoadOpen;
  const C_bridge* b = AsBridge(bridge);
  return b ? b->GetTrafficWord() : &kOpen;
}

