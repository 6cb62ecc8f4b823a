/*
 * Keeps props made while the mission runs in a global list and removes the oldest from the mission
 * when there are more than 30. GameInit also takes one extra frame reference, which GameDone gives
 * back.
 */
#include "game/objects/phys_object.h"

#include <algorithm>

#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

std::vector<C_phys_object*> g_phys_objects;

C_phys_object::C_phys_object() { type = kActorPhysObject; }

C_phys_object::~C_phys_object() {
  auto it = std::find(g_phys_objects.begin(), g_phys_objects.end(), this);
  if (it != g_phys_objects.end()) g_phys_objects.erase(it);
}

void C_phys_object::GameInit() {
  if (impact_sound_kind >= 0 && sound_column < 0) sound_column = impact_sound_kind;
  C_rigid_body::GameInit();
  SetTransient(1);
  if (frame && !holds_frame) {
    frame->AddRef();
    holds_frame = 1;
  }
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  if (!mission || !mission->running) return;
  if (std::find(g_phys_objects.begin(), g_phys_objects.end(), this) == g_phys_objects.end())
    g_phys_objects.push_back(this);
  // A newcomer stands at the back, so the one dropped at 31 is never this object. It leaves the
  // list before the mission hears of it.
  if (g_phys_objects.size() > kPhysObjectsMax) {
    C_phys_object* oldest = g_phys_objects.front();
    g_phys_objects.erase(g_phys_objects.begin());
    mission->ForgetActor(oldest, false);
    mission->RemoveActorLater(oldest);
  }
}

void C_phys_object::GameDone() {
  C_rigid_body::GameDone();
  if (frame && holds_frame) {
    holds_frame = 0;
    frame->Release();
  }
}
