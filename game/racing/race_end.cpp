// Least form until the race results and podium are built.
#include "game/racing/race_end.h"

#include "game/racing/race_manager.h"

void C_race_manager::RaceFinished() { SaveTimes(); }
void C_race_manager::CreatePodium() {}
void C_race_manager::DeletePodium() { podium_actors = {}; }
int32_t PlayChampionshipMovie() { return 0; }
void StartPodium() {}
void EndPodium() {}
