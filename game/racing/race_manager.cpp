// Least form until the racing championship is built.
#include "game/racing/race_manager.h"

C_race_manager* g_race_manager = nullptr;

C_race_manager::C_race_manager() = default;
C_race_manager::~C_race_manager() = default;

void C_race_manager::MissionStart() {}
void C_race_manager::MissionDone() {}
void C_race_manager::Tick(int32_t) {}
void C_race_manager::StartScriptRace(int32_t, int32_t, int32_t, int32_t) {}

int32_t RunMissionRace() {
  if (!g_race_manager || !g_race_manager->running) return 3;
  return 0;
}
void RunRaceMenu() {}
