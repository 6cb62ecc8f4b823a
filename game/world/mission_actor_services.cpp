// Actor services of the mission: the stop signal, the lookup by id, the
// bodies that settle after falling out of a car, the deaths that scripts
// queue, blocking the enemies and readying humans for a cut-scene.
#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/world/mission.h"
#include "platform/y3d_model.h"

namespace {

// The id under which the player's use action treats a body.
constexpr uint32_t kUseBody = 2012;

}  // namespace

void StopAllActors() {
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    if (i < g_actor_list.size()) g_actor_list[i]->Signal(0);
  }
}

C_actor* C_mission::FindActorById(int32_t id) const {
  for (size_t i = g_actor_list.size(); i-- > 0;)
    if (g_actor_list[i]->id == id) return g_actor_list[i];
  return nullptr;
}

int32_t C_mission::AddAnimatedHuman(C_actor* human) {
  for (size_t i = animated_humans.size(); i-- > 0;)
    if (animated_humans[i] == human) return static_cast<int32_t>(i);
  animated_humans.push_back(human);
  return static_cast<int32_t>(animated_humans.size() - 1);
}

void C_mission::RemoveAnimatedHuman(C_actor* actor) {
  for (size_t i = animated_humans.size(); i-- > 0;) {
    if (animated_humans[i] != actor) continue;
    animated_humans[i] = animated_humans.back();
    animated_humans.pop_back();
    return;
  }
}

void C_mission::UpdateAnimatedHumans(int32_t dt) {
  for (size_t i = 0; i < animated_humans.size();) {
    C_human* h = AsHuman(animated_humans[i]);
    Y3D_frame* f = h ? h->GetFrame() : nullptr;
    Y3D_model* model = f && f->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(f) : nullptr;
    if (model) {
      model->Tick(dt);
      C_anim_player& player = h->anim.anim_player;
      if (player.IsBusy()) {
        player.Update(dt);
        SetFramePos(model, h->GetPos());
        model->SetDir(h->GetDir(), 0.0f);
        model->Update();
      }
      // Still falling: it stays listed.
      if (model->IsAnimationRunning(player.main_stage)) {
        ++i;
        continue;
      }
      // At rest: the body is offered at its back.
      if (Y3D_frame* back = model->FindChildFrame("back1")) {
        S_use_area& area = h->body.corpse_areas[0];
        area.pos = back->GetWorldPos() + S_vector(0.0f, 0.5f, 0.0f);
        area.radius2 = 0.7f;
        area.transform = nullptr;
        area.flags = 0;
        area.frame = nullptr;
        area.owner = h;
        area.payload.words[0] = (area.payload.words[0] & 0xFFFF0000u) | 1u;
        area.payload.words[1] = kUseBody;
        area.payload.area = &area;
        // GetCar: the vehicle it sits in, whatever its kind.
        if (!h->car.vehicle) use_areas.Add(&area);
      }
    }
    // Settled (or no body to move): the last entry takes its place.
    animated_humans[i] = animated_humans.back();
    animated_humans.pop_back();
  }
}

int32_t C_mission::QueueDeath(C_actor* human) {
  for (size_t i = pending_corpses.size(); i-- > 0;)
    if (pending_corpses[i] == human) return static_cast<int32_t>(i);
  pending_corpses.push_back(human);
  return static_cast<int32_t>(pending_corpses.size() - 1);
}

void C_mission::ProcessPendingCorpses() {
  for (size_t i = pending_corpses.size(); i-- > 0;) {
    if (i >= pending_corpses.size()) continue;
    C_actor* actor = pending_corpses[i];
    if (!actor || (actor->type != kActorPlayer && actor->type != kActorEnemy)) continue;
    if (C_human* human = AsHuman(actor)) human->SetDead();
  }
  pending_corpses.clear();
}

void C_mission::HideActors(bool block, bool hide) {
  for (std::vector<C_actor*>* list : {&active_actors, &idle_actors}) {
    for (size_t i = list->size(); i-- > 0;) {
      if (i >= list->size()) continue;
      C_enemy* enemy = AsEnemy((*list)[i]);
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
    if (i >= g_actor_list.size()) continue;
    C_actor* actor = g_actor_list[i];
    if (actor->type != kActorPlayer && actor->type != kActorEnemy) continue;
    C_human* human = AsHuman(actor);
    if (!human) continue;
    human->ResetWeaponParts();
    human->weapon.weapon_place_request = 1;
    human->PlaceWeaponModel();
  }
}
