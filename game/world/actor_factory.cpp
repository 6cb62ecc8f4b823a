// The actor factory: the one place where a type number becomes an object of
// the right class, and the script names of the kinds scripts may refer to.
#include <new>

#include "game/ai/enemy.h"
#include "game/city/barrier.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_person.h"
#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "game/human/player.h"
#include "game/objects/airplane.h"
#include "game/objects/bottle.h"
#include "game/objects/box.h"
#include "game/objects/bridge.h"
#include "game/objects/clock.h"
#include "game/objects/detector.h"
#include "game/objects/dog.h"
#include "game/objects/door.h"
#include "game/objects/gulls.h"
#include "game/objects/hanging_chain.h"
#include "game/objects/mass_object.h"
#include "game/objects/phys_object.h"
#include "game/objects/pumper.h"
#include "game/objects/weapon_trigger.h"
#include "game/racing/race_camera.h"
#include "game/rail/elevated_train.h"
#include "game/rail/rail_line_manager.h"
#include "game/rail/railway.h"
#include "game/rail/turnout.h"
#include "game/vehicle/car.h"
#include "game/vehicle/truck.h"
#include "game/world/game.h"

namespace {

template <class T>
C_actor* Make() {
  return new (std::nothrow) T;
}

// Every kind number, in order. A row without maker is a kind that the code
// needing it constructs itself; a row without name is one that scripts cannot
// name. A truck's row makes a C_truck whose type word reads kActorCar.
constexpr S_actor_kind kActorKinds[] = {
    {kActorPlain, nullptr, Make<C_actor>},
    {kActorPlayer, "Player", Make<C_player>},
    {kActorHuman, nullptr, nullptr},
    {kActorCar, "Car", Make<C_car>},
    {kActorDetector, "Detector", Make<C_detector>},
    {kActorDoor, "Door", Make<C_door>},
    {kActorRailway, "Railway", Make<C_railway>},
    {kActorBox, "Box", Make<C_box>},
    {kActorBottle, "Bottle", Make<C_bottle>},
    {kActorTrafficCar, "Traffic_car", Make<C_traffic_car>},
    {kActorGrenade, nullptr, nullptr},
    {kActorStone, nullptr, nullptr},
    {kActorShellCase, nullptr, nullptr},
    {kActorCarPart, nullptr, nullptr},
    {kActorTrafficPerson, "Traffic_person", Make<C_traffic_person>},
    {kActorCrowd, nullptr, nullptr},
    {kActorBridge, "Bridge", Make<C_bridge>},
    {kActorDog, "Dog", Make<C_dog>},
    {kActorAirplane, "Airplane", Make<C_airplane>},
    {kActorGulls, nullptr, Make<C_gulls>},
    {kActorTurnout, "Turnout", Make<C_turnout>},
    {kActorPumper, "Pumper", Make<C_pumper>},
    {kActorGlass, nullptr, nullptr},
    {kActorEnemy, "Enemy", Make<C_enemy>},
    {kActorRaceCamera, "Race camera", Make<C_race_camera>},
    {kActorHangingChain, nullptr, Make<C_hanging_chain>},
    {kActorElevatedTrain, nullptr, Make<C_elevated_train>},
    {kActorBarrier, nullptr, Make<C_barrier>},
    {kActorPhysObject, nullptr, Make<C_phys_object>},
    {kActorWeaponTrigger, nullptr, Make<C_weapon_trigger>},
    {kActorClock, nullptr, Make<C_clock>},
    {kActorMassObject, nullptr, Make<C_mass_object>},
    {kActorTruck, nullptr, Make<C_truck>},
    {kActorDroppedItem, nullptr, nullptr},
    {kActorRailLineManager, nullptr, Make<C_rail_line_manager>},
};

}  // namespace

std::span<const S_actor_kind> ActorKinds() { return kActorKinds; }

int32_t FindActorTypeByName(const char* name) {
  if (!name) return -1;
  for (const S_actor_kind& kind : kActorKinds)
    if (kind.script_name && EqualNoCase(kind.script_name, name)) return kind.type;
  return -1;
}

C_actor* C_game::CreateActor(uint32_t type) {
  for (const S_actor_kind& kind : kActorKinds)
    if (static_cast<uint32_t>(kind.type) == type) return kind.create ? kind.create() : nullptr;
  return nullptr;
}
