// The actor factory: the one place where a type number becomes an object of
// the right class, and the script names of the kinds scripts may refer to.
#include <new>

#include "game/ai/enemy.h"
#include "game/city/barrier.h"
#include "game/city/traffic_car.h"
#include "game/city/traffic_person.h"
#include "game/framework/actor.h"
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

const S_actor_type_name kActorTypeNames[16] = {
    {"Player", kActorPlayer},
    {"Enemy", kActorEnemy},
    {"Car", kActorCar},
    {"Detector", kActorDetector},
    {"Door", kActorDoor},
    {"Railway", kActorRailway},
    {"Box", kActorBox},
    {"Bottle", kActorBottle},
    {"Traffic_person", kActorTrafficPerson},
    {"Traffic_car", kActorTrafficCar},
    {"Bridge", kActorBridge},
    {"Dog", kActorDog},
    {"Airplane", kActorAirplane},
    {"Turnout", kActorTurnout},
    {"Pumper", kActorPumper},
    {"Race camera", kActorRaceCamera},
};

int32_t FindActorTypeByName(const char* name) {
  if (!name) return -1;
  for (const auto& entry : kActorTypeNames) {
    // The table names are zero-padded to 16 characters; compare within them.
    size_t i = 0;
    for (; i < sizeof(entry.name); ++i) {
      char a = entry.name[i];
      char b = name[i];
      if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
      if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
      if (a != b) break;
      if (!a) return entry.type;
    }
    if (i == sizeof(entry.name) && name[i] == 0) return entry.type;
  }
  return -1;
}

C_actor* C_game::CreateActor(uint32_t type) {
  switch (type) {
    case 1: return new (std::nothrow) C_actor;
    case 2: return new (std::nothrow) C_player;
    case 4: return new (std::nothrow) C_car;
    case 5: return new (std::nothrow) C_detector;
    case 6: return new (std::nothrow) C_door;
    case 8: return new (std::nothrow) C_railway;
    case 9: return new (std::nothrow) C_box;
    case 10: return new (std::nothrow) C_bottle;
    case 12: return new (std::nothrow) C_traffic_car;
    case 18: return new (std::nothrow) C_traffic_person;
    case 20: return new (std::nothrow) C_bridge;
    case 21: return new (std::nothrow) C_dog;
    case 22: return new (std::nothrow) C_airplane;
    case 23: return new (std::nothrow) C_gulls;
    case 24: return new (std::nothrow) C_turnout;
    case 25: return new (std::nothrow) C_pumper;
    case 27: return new (std::nothrow) C_enemy;
    case 28: return new (std::nothrow) C_race_camera;
    case 29: return new (std::nothrow) C_hanging_chain;
    case 30: return new (std::nothrow) C_elevated_train;
    case 31: return new (std::nothrow) C_barrier;
    case 32: return new (std::nothrow) C_phys_object;
    case 33: return new (std::nothrow) C_weapon_trigger;
    case 34: return new (std::nothrow) C_clock;
    case 35: return new (std::nothrow) C_mass_object;
    case 36: return new (std::nothrow) C_truck;
    case 38: return new (std::nothrow) C_rail_line_manager;
    default: return nullptr;  // 0, 3, 7, 11, 13-17, 19, 26, 37 and above 38
  }
}
