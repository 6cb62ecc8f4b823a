// The hunts of AI groups on a target; the running mission's is C_mission::hunts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;

// Hunt states and flags the enemies' events read.
inline constexpr int32_t kHuntEnded = 7;
inline constexpr uint32_t kHuntPulledOut = 0x2;
inline constexpr uint32_t kHuntGiveUpStanding = 0x4;

// One hunt: its members chase the target, on foot or in the hunt's car.
struct S_hunt {
  int32_t state = 0;
  uint32_t flags = 0;
  C_actor* target = nullptr;
  C_actor* car = nullptr;
  std::vector<C_actor*> members;
  // What the combat actions read of a hunt.
  uint32_t id = 0;
  C_actor* target_car = nullptr;  // the car the target is remembered in
  uint8_t on_foot = 1;            // the target is hunted on foot
  uint32_t contact_time = 0;      // mission ms, 0 none
  S_vector last_known{0.0f, 0.0f, 0.0f};
  S_vector last_direction{0.0f, 0.0f, 1.0f};
};

class C_hunt_manager {
public:
  void GameInit();
  void GameDone();
  void Tick(int32_t dt_ms);
  bool IsIdle() const { return counter == 0; }
  bool GetPoliceItch() const { return police_itch != 0; }
  void RemoveHuntCars();
  // The hunt the actor is a member of, or null.
  S_hunt* FindHuntOfMember(const C_actor* actor);
  // Members, targets and cars that go leave every hunt.
  void ForgetActor(const C_actor* actor);
  // An ended hunt runs again.
  void ReopenHunt(S_hunt& hunt);
  // The chase cars go to their top level. Least form until the hunts are
  // built: counted.
  void SetChaseCarMaxLevel(bool on);
  int32_t max_level_calls = 0;
  // A member of a hunt on the actor perceived it within the last 2000 ms.
  bool WasSeenRecently(const C_actor* actor) const;
  // Some hunt includes the actor (a locked player still takes hits then).
  bool IsInHunt(const C_actor* actor) const;
  // The actor's car changed (vehicle, or null on foot): every hunt on it
  // refreshes its last known place. Counted until the hunts are built.
  void UpdateTargetSighting(C_actor* actor, C_actor* vehicle, int32_t flag);
  int32_t sightings_updated = 0;

  // The hunt of the id, or null.
  S_hunt* FindHunt(uint32_t id);
  // The police check's calls. Least forms until the hunts are built: they
  // are counted, and the escalations keep the suspect they were told of.
  bool HasTargetFlag(const C_actor* actor) const;
  void ReportTargetHit(C_actor* suspect);
  void ReportTargetRammed(C_actor* suspect);
  void ReportWarning(C_actor* suspect, C_actor* officer);
  void AssignOfficer(C_actor* suspect, C_actor* officer);
  void SetPoliceItch(uint8_t on) { police_itch = on; }
  void ClearObjectList() { ++object_list_clears; }
  void CapBusyTime() { counter = counter > 12000 ? 12000 : counter; }
  // Every other enemy not of behaviour class 2 stops (+10000 on its main
  // state) while a police scene plays; ResumeOthers takes it off again.
  void SuspendOthers(C_actor* officer, C_actor* suspect);
  void ResumeOthers(C_actor* officer, C_actor* suspect);
  int32_t target_hits = 0, target_rams = 0, warnings = 0, object_list_clears = 0;
  C_actor* last_escalated = nullptr;
  C_actor* assigned_officer = nullptr;
  std::vector<C_actor*> suspended;

  float police_speed_factor = 1.0f;
  uint8_t police_itch = 0;
  int32_t counter = 0;  // busy time, ms (capped at 12000 by the hunts); 0 when idle
  std::vector<S_hunt> hunt_list;
};
