// Least form until the world objects are built; a model about to break
// already leaves the mission's traffic lights and alarms.
#include "game/objects/glass.h"

#include "game/world/game.h"
#include "game/world/mission.h"

C_glass::C_glass() { type = kActorGlass; }
C_glass::~C_glass() = default;

int32_t g_glass_count = 0;

void TickGlass() {}
void BreakGlassFrame(Y3D_frame* frame, const S_vector*, const S_vector*, float) {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!frame || !mission) return;
  mission->ForgetTrafficLight(frame);
  mission->ForgetAlarmOrPhone(frame);
}
void SwapToDamagedModel(Y3D_frame*, const S_vector*, const S_vector*, float) {}
