// The hunts of AI groups on a target; the running mission's is C_mission::hunts.
#pragma once

#include <cstdint>
#include <vector>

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
  // A hunt of the kind on the target with the members. Least form until the
  // hunts are built: the hunt is listed (state 0) and nothing runs it.
  S_hunt* CreateHunt(C_actor* target, int32_t kind, C_actor* const* members, int32_t count,
                     uint32_t flags);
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

  // What the police ask of the hunts. Least form until the hunts are built:
  // no hunt has a target, the fail countdown is whatever was set.
  bool IsFailCountdownOver() const { return fail_countdown == 0; }
  bool IsTarget(const C_actor* actor) const;
  bool KnowsTargetVehicle(const C_actor* actor) const;
  void LearnTargetVehicle(C_actor* actor);
  void RaiseHuntsToLevel2(C_actor* actor);
  void RaiseHuntsToLevel3(C_actor* actor);
  int32_t fail_countdown = -1;  // ms after an arrest; -1 none, 0 over

  float police_speed_factor = 1.0f;
  uint8_t police_itch = 0;
  int32_t counter = 0;  // busy time, ms (capped at 12000 by the hunts); 0 when idle
  std::vector<S_hunt> hunt_list;
};
