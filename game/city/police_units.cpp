// Police units and the disposal of spent actors. Least form until the police
// units are built: the lists are kept, dispatches and support calls are
// counted and logged, and no unit is sent.
#include <algorithm>

#include "game/city/police_manager.h"
#include "game/framework/actor.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"

void C_police_manager::AddDisposableActor(C_actor* actor) {
  if (actor && std::find(disposable.begin(), disposable.end(), actor) == disposable.end())
    disposable.push_back(actor);
}

void C_police_manager::RemoveDisposableActor(C_actor* actor) {
  auto it = std::find(disposable.begin(), disposable.end(), actor);
  if (it != disposable.end()) disposable.erase(it);
}

void C_police_manager::DisposeFinishedEnemies() { ++disposals_asked; }

void C_police_manager::AddSpawnedActor(C_actor* car) {
  if (car && std::find(spawned.begin(), spawned.end(), car) == spawned.end())
    spawned.push_back(car);
}

// Least form: the list is emptied with all, nothing is removed from play.
void C_police_manager::DisposeFarActors(bool all) {
  if (all) disposable.clear();
}

// Least form: the oldest leave the list, not the mission.
void C_police_manager::TrimSpawnedActors() {
  while (spawned.size() > 5) spawned.erase(spawned.begin());
}

// Least form: the call is counted, and logged when it comes at a higher
// pursuit state than any logged before.
// Least form: the list is emptied, nothing is removed from play.
void C_police_manager::RemoveSpawnedActors() { spawned.clear(); }

void C_police_manager::DispatchUnits(C_actor* suspect, bool, bool) {
  const S_police_suspect* s = FindSuspect(suspect);
  if (!s) return;
  ++dispatches;
  if (s->pursuit_state <= dispatch_logged_state) return;
  dispatch_logged_state = s->pursuit_state;
  dbgPrintf("police: a police car called for a suspect wanted at pursuit state %d (offence %d)",
            s->pursuit_state, s->reason);
}

bool C_police_manager::CallSupport(C_actor* suspect, int32_t, float) {
  if (!FindSuspect(suspect)) return false;
  ++support_calls;
  return false;
}

void C_police_manager::AddPursuer(C_actor* suspect, C_actor* unit) {
  S_police_suspect* s = FindSuspect(suspect);
  if (!s || !unit) return;
  if (std::find(s->pursuers.begin(), s->pursuers.end(), unit) == s->pursuers.end())
    s->pursuers.push_back(unit);
}

void C_police_manager::RemovePursuerEverywhere(C_actor* unit) {
  for (auto& s : suspects) std::erase(s->pursuers, unit);
}
