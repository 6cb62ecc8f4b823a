// The mission's part in cut-scenes: enemies held still while a recording
// plays, and the humans' weapons put in place before one starts.
#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/world/mission.h"

void C_mission::HideActors(bool block, bool hide) {
  for (std::vector<C_actor*>* list : {&active_actors, &idle_actors}) {
    // Copies: blocking may move an enemy between the lists.
    const std::vector<C_actor*> actors = *list;
    for (size_t i = actors.size(); i-- > 0;) {
      C_enemy* enemy = actors[i]->type == kActorEnemy ? AsEnemy(actors[i]) : nullptr;
      if (!enemy) continue;
      if (block)
        enemy->Block(hide);
      else
        enemy->Unblock();
    }
  }
}

void C_mission::PrepareHumansForCutscene() {
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* a = g_actor_list[i];
    if (a->type != kActorPlayer && a->type != kActorEnemy) continue;
    C_human* human = AsHuman(a);
    if (!human) continue;
    human->ResetWeaponParts();
    human->weapon.weapon_place_request = 1;
    human->PlaceWeaponModel();
  }
}
