// Least form until the racing championship is built: the record follows the
// actor's frame and is registered with the game camera.
#include "game/racing/race_camera.h"

#include "game/presentation/game_camera.h"
#include "game/world/game.h"
#include "game/world/mission.h"

C_race_camera::C_race_camera() { type = kActorRaceCamera; }
C_race_camera::~C_race_camera() = default;

void C_race_camera::GameInit() {
  C_actor::GameInit();
  record.frame = frame;
  record.first_segment = record.last_segment = 0;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (mission && g_game->race_manager) mission->GetCamera()->AddRaceCamera(&record);
}

void C_race_camera::GameDone() {
  C_actor::GameDone();
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr)
    mission->GetCamera()->RemoveRaceCamera(&record);
}
