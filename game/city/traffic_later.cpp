// What the traffic asks of the police's road-block pools and of the bridges,
// answered by them.
#include "game/city/traffic_later.h"

#include "game/city/police_manager.h"
#include "game/objects/bridge.h"
#include "game/world/game.h"
#include "game/world/mission.h"

namespace {

// Null without a running game or mission. The pool questions below then answer false or null, the
// same as when the police refuse, so callers need no check of their own.
C_police_manager* LaterPolice() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetPoliceManager() : nullptr;
}

}  // namespace

bool ReturnRoadBlockCar(C_car* car) {
  C_police_manager* police = LaterPolice();
  return police && police->ReturnRoadBlockCar(car);
}

C_car* TakeRoadBlockCarByModel(const char* model) {
  C_police_manager* police = LaterPolice();
  return police ? police->TakeRoadBlockCarByModel(model) : nullptr;
}

bool ReturnRoadBlockPoliceman(C_actor* person) {
  C_police_manager* police = LaterPolice();
  return police && police->ReturnRoadBlockPoliceman(person);
}

// An actor that AsBridge does not take for a bridge counts as down, which leaves the road open.
int32_t GetBridgeState(const C_actor* bridge) {
  const C_bridge* b = AsBridge(bridge);
  return b ? b->GetState() : kBridgeDown;
}

const int32_t* GetBridgeLightWord(const C_actor* bridge) {
  // The caller gets a pointer, so the fallback word is static and outlives the call.
  static const int32_t kOpen = kBridgeRoadOpen;
  const C_bridge* b = AsBridge(bridge);
  return b ? b->GetTrafficWord() : &kOpen;
}
