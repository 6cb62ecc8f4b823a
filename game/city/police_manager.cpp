// Least form until the police are built: suspects and disposable actors are
// listed; nobody is pursued.
#include "game/city/police_manager.h"

#include <algorithm>

C_police_manager::C_police_manager() = default;
C_police_manager::~C_police_manager() = default;

void C_police_manager::AddDisposableActor(C_actor* actor) {
  if (actor && std::find(disposable.begin(), disposable.end(), actor) == disposable.end())
    disposable.push_back(actor);
}
void C_police_manager::ReportCarCrash(const void*, float strength) {
  ++crashes_reported;
  last_crash_strength = strength;
}
void C_police_manager::RemoveDisposableActor(C_actor* actor) {
  auto it = std::find(disposable.begin(), disposable.end(), actor);
  if (it != disposable.end()) disposable.erase(it);
}
void C_police_manager::DisposeFinishedEnemies() { ++disposals_asked; }
void C_police_manager::AddSpawnedActor(C_actor*) { ++spawned_kept; }
void C_police_manager::RenameRoadBlockCar(C_actor*) { ++road_block_renames; }
void C_police_manager::AddSuspect(C_human* human) {
  if (!active) return;
  if (std::find(suspects.begin(), suspects.end(), human) == suspects.end())
    suspects.push_back(human);
}
void C_police_manager::RemoveSuspect(C_human* human) {
  auto it = std::find(suspects.begin(), suspects.end(), human);
  if (it != suspects.end()) suspects.erase(it);
}
bool C_police_manager::CallSupport(C_actor*, int32_t, int32_t) { return false; }
void C_police_manager::Done() {}
void C_police_manager::ForceArrest(C_human*, bool, bool) {}
void C_police_manager::DispatchUnits(C_actor*, bool, bool) { ++dispatches; }
void C_police_manager::StopPursuit(C_actor*, bool) { ++pursuits_stopped; }
int32_t C_police_manager::GetActivePursuerCount(const C_human*) const { return 0; }
int32_t C_police_manager::GetPursuerCount(const C_human*) const { return 0; }
uint32_t C_police_manager::GetSuspectCrashTime(const C_human*) const { return 0; }
uint32_t C_police_manager::GetSuspectFireTime(const C_human*) const { return 0; }
int32_t C_police_manager::GetSuspectPursuitState(const C_human*) const { return 0; }
uint32_t C_police_manager::GetSuspectState(const C_human*) const { return 0; }
int32_t C_police_manager::GetSuspectLevel(const C_human*) const { return 0; }
bool C_police_manager::IsSuspectHeld(const C_human*) const { return false; }
void C_police_manager::ReportDamage(C_actor*) {}
void C_police_manager::ReportShooting(C_actor*) {}
void C_police_manager::ReportAssault(C_human*) {}
void C_police_manager::CountWitness(C_actor*) {}
void C_police_manager::ReportRecklessDriving(C_car*) {}
void C_police_manager::Reset() {
  crashes_reported = 0;
  suspects.clear();
  disposable.clear();
  road_blocks.clear();
}
void C_police_manager::SetActive(bool on, uint32_t, int32_t) { active = on ? 1 : 0; }

void C_police_manager::OnSuspectItem(C_actor*, C_actor*) {
  if (active) ++police_cars_broken_into;
}

void C_police_manager::SetSuspectArmed(C_actor*, bool armed, bool visible) {
  if (!active) return;
  if (armed) {
    suspect_flags |= kSuspectArmed;
    armed_time_ms = visible ? 5000 : 0;
  } else {
    suspect_flags &= ~kSuspectArmed;
    armed_time_ms = 0;
  }
}
void C_police_manager::SetSpeeds(float first, float second) {
  speeds[0] = first;
  speeds[1] = second;
}
void C_police_manager::SetSuspectCar(C_human*, C_car*) {}
void C_police_manager::Tick(int32_t) {}
