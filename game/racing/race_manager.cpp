// Least form until the racing championship is built.
#include "game/racing/race_manager.h"

#include "game/world/game.h"

C_race_manager::C_race_manager() = default;
C_race_manager::~C_race_manager() = default;

void C_race_manager::MissionStart() {}
void C_race_manager::MissionDone() {}
void C_race_manager::Tick(int32_t) {}
void C_race_manager::StartScriptRace(int32_t, int32_t, int32_t, int32_t) {}
C_car* C_race_manager::FindCarAhead(C_car*, C_car_driver*) { return nullptr; }

int32_t RunMissionRace() {
  const C_race_manager* race = g_game ? g_game->race_manager.get() : nullptr;
  if (!race || !race->running) return 3;
  return 0;
}
void RunRaceMenu() {}
