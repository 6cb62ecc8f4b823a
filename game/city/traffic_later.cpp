// Least form until the special traffic cars are built: the traffic hands no
// police car to the police. The bridges answer with their own state and
// traffic word.
#include "game/city/traffic_later.h"

#include "game/city/police_manager.h"
#include "game/objects/bridge.h"
#include "game/world/game.h"
#include "game/world/mission.h"

bool ReturnRoadBlockCar(C_car* car) {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission && mission->GetPoliceManager()->ReturnRoadBlockCar(car);
}

// Least form: the traffic has no police car to give.
void SpawnPoliceCar(C_actor*, std::vector<C_car*>&, int32_t, bool, C_car*, float) {}
// Least form: no car is handed back to the traffic yet.
void RemoveCarFromTraffic(C_car*) {}

int32_t GetBridgeState(const C_actor* bridge) {
  const C_bridge* b = AsBridge(bridge);
  return b ? b->GetState() : kBridgeDown;
}

const int32_t* GetBridgeLightWord(const C_actor* bridge) {
  static const int32_t kOpen = kBridgeRoadOpen;
  const C_bridge* b = AsBridge(bridge);
  return b ? b->GetTrafficWord() : &kOpen;
}

