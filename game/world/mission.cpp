// Least form until the mission runtime is built: the actor lists and the
// difference-file programs work; the mission itself does nothing per frame.
#include "game/world/mission.h"

#include <algorithm>
#include <cctype>

#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "game/human/player.h"
#include "game/world/game.h"
#include "game/script/program.h"

namespace {
template <class T>
bool Contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <class T>
bool RemoveSwap(std::vector<T>& list, const T& value) {
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == value) {
      list[i] = list.back();
      list.pop_back();
      return true;
    }
  }
  return false;
}

}  // namespace

C_mission::C_mission() = default;
C_mission::~C_mission() = default;

bool C_mission::GameInit() {
  if (running) return false;
  running = 1;
  return true;
}

bool C_mission::GameDone() {
  if (!running) return false;
  running = 0;
  return true;
}

void C_mission::ReleaseMissionResources() {
  if (!resources_built) return;
  resources_built = 0;
}

void C_mission::Tick(int32_t dt_ms) {
  time_ms += static_cast<uint32_t>(dt_ms);
  ++ticks;
}

void C_mission::ApplyModeChanges() { modes_changed = 0; }

void C_mission::AddActor(C_actor* actor) {
  if (!actor || Contains(registered_actors, actor)) return;
  actor->GameInit();
  AddActorNoActivate(actor);
}

void C_mission::AddActorNoActivate(C_actor* actor) {
  if (!actor || Contains(registered_actors, actor)) return;
  if (actor->mode == kModeActive) active_actors.push_back(actor);
  else if (actor->mode == kModeIdle) idle_actors.push_back(actor);
  registered_actors.push_back(actor);
}

void C_mission::RemoveActorLater(C_actor* actor) {
  if (!actor || Contains(removal_queue, actor)) return;
  actor->SetMode(kModeHeld);
  removal_queue.push_back(actor);
}

void C_mission::RemoveActor(C_actor* actor) {
  if (!actor || Contains(removal_queue, actor)) return;
  RemoveSwap(registered_actors, actor);
  RemoveSwap(active_actors, actor);
  RemoveSwap(idle_actors, actor);
}

void C_mission::DestroyQueuedActor(C_actor* actor) {
  if (!RemoveSwap(registered_actors, actor)) return;
  ForgetActor(actor, 0);
  actor->GameDone();
  actor->Release();
}

void C_mission::DestroyRegisteredActors() {
  std::vector<C_actor*> list;
  list.swap(registered_actors);
  for (size_t i = list.size(); i-- > 0;) {
    ForgetActor(list[i], 0);
    list[i]->GameDone();
    list[i]->Release();
  }
}

C_actor* C_mission::FindActorById(int32_t id) const {
  for (size_t i = g_actor_list.size(); i-- > 0;)
    if (g_actor_list[i]->id == id) return g_actor_list[i];
  return nullptr;
}

bool C_mission::RestartDiffProgram(const char* name) {
  for (size_t i = diff_programs.size(); i-- > 0;) {
    if (!diff_programs[i]->name.empty() && EqualNoCase(diff_programs[i]->GetName(), name)) {
      diff_programs[i]->Restart();
      return true;
    }
  }
  return false;
}

void C_mission::SetViewActor(C_actor* actor) {
  if (!actor || (actor->type != kActorPlayer && actor->type != kActorEnemy)) return;
  view_actor = actor;
  camera.SetTarget(actor);
}

void C_mission::RefreshWeather(bool, int32_t) {}

void C_mission::PauseSounds() {}
void C_mission::ResumeSounds(bool) {}

void C_mission::RefreshPlayers() {
  if (!running || !game) return;
  for (C_actor* actor : game->GetActors())
    if (actor->type == kActorPlayer) static_cast<C_player*>(actor)->ApplySteeringOption();
}

bool C_mission::MatchTypedCode(char) { return false; }
