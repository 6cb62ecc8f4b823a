// The hunts of the mission: groups of AI humans going after one target, on
// foot or in their car handed to the chase manager; the running mission's is
// C_mission::hunts. Members and targets are not owned: an actor that leaves
// the mission leaves every hunt (RemoveActor, from C_mission::ForgetActor).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_car;
class C_enemy;
class C_mission;

// Hunt states: 0, 2, 4 by car and 1, 3, 5 on foot for the kinds 0, 2, 4
// (police levels 3, 1, 2); 6 a road-block hunt on foot; 7 ended.
inline constexpr int32_t kHuntEnded = 7;
inline constexpr int32_t kHuntRoadBlock = 6;
// Flags.
inline constexpr uint32_t kHuntPullingOut = 0x1;
inline constexpr uint32_t kHuntPulledOut = 0x2;
inline constexpr uint32_t kHuntGiveUpStanding = 0x4;
inline constexpr uint32_t kHuntRefreshCleared = 0x8 | 0x10;
inline constexpr uint32_t kHuntRefreshSet = 0x20 | 0x40;
// known_vehicle when the hunt does not know the target's vehicle.
inline C_actor* const kHuntVehicleUnknown = reinterpret_cast<C_actor*>(~uintptr_t{0});
// What an arrest cuts the mission-failed countdown to; the busy counter's cap.
inline constexpr uint32_t kHuntFailCountdownMs = 12000;
inline constexpr uint32_t kHuntNoCountdown = 0x0FFFFFFF;
// Added to the main state of the AI humans an arrest freezes.
inline constexpr uint32_t kHuntFrozenState = 10000;
// IndexOfMember's answer for an actor that is no member.
inline constexpr int32_t kHuntNoMember = 666;

struct S_hunt {
  S_vector last_known_pos{0.0f, 0.0f, 0.0f};
  S_vector last_known_dir{1.0f, 0.0f, 0.0f};
  std::vector<C_actor*> members;  // AI humans as a rule
  uint32_t known_pos_time = 0;  // 0: none
  int32_t state = 0;
  uint32_t id = 0;
  // 0 the hunters ride in `car`, 1 on foot; in state 7 the state before.
  int32_t phase = 0;
  uint32_t alert_time = 0;
  uint32_t start_time = 0;
  uint32_t last_seen = 0;
  uint32_t seen_time = 0;
  uint32_t next_call_time = 0;
  uint32_t stuck_time = 0;
  uint32_t flags = 0;
  uint32_t next_refresh = 0;
  C_car* car = nullptr;
  C_actor* target = nullptr;
  // The vehicle in which the hunt knows the target (null on foot), or
  // kHuntVehicleUnknown.
  C_actor* known_vehicle = kHuntVehicleUnknown;
  uint8_t known_on_foot = 0;
  // The vehicle known, null also while the hunt knows none.
  C_actor* KnownVehicle() const {
    return known_vehicle == kHuntVehicleUnknown ? nullptr : known_vehicle;
  }
};

class C_hunt_manager {
public:
  void GameInit();
  // Every hunt deleted, from the last.
  void GameDone();
  // Every hunt updated, from the last; the fail countdown runs down.
  void Tick(int32_t dt_ms);
  // The busy counter is 0: no arrest runs or ends (CHANGE_MISSION waits otherwise).
  bool IsIdle() const { return counter == 0; }

  // ---- creating and ending ----
  // Kinds 0, 2, 4 by car when the first member sits in one, else on foot;
  // 6 a road-block hunt (range: the approach value). False creates nothing.
  bool CreateHunt(C_actor* target, int32_t kind, const std::vector<C_actor*>& members,
                  bool vehicle_known, const float* range);
  // The actor leaves every hunt: as target (the hunt ends), car, member and
  // taxi passenger.
  void RemoveActor(const C_actor* actor);
  void ForgetActor(const C_actor* actor) { RemoveActor(actor); }
  // With a car the record stays in state 7; without one it is deleted.
  void EndHunt(S_hunt& hunt, C_actor* source, bool spare_source);
  void DeleteHunt(S_hunt& hunt);
  void LeaveCar(S_hunt& hunt, bool quiet);
  void ReopenHunt(S_hunt& hunt);
  void BroadcastEvent(S_hunt& hunt, C_actor* source, int32_t code);
  uint32_t NextHuntId() { return next_id++; }

  // ---- the hunt car of the boarding hunters ----
  // The car the members' group takes near the first member (the group's
  // free car, else the nearest free car within 50 m); false without one.
  bool ChooseCar(S_hunt& hunt);
  // The member's boarding is over: a failed one turns a hunt by car into
  // the hunt on foot of its level; a hunt already on foot (or ended) sends
  // the member back to it.
  void ReportBoarded(S_hunt& hunt, C_actor* member, bool boarded);

  // ---- sightings and levels ----
  // The actor got into or out of a vehicle (null: on foot).
  void UpdateTargetSighting(C_actor* actor, C_actor* previous_vehicle, int32_t force);
  void EscalateToLevel3(C_actor* target);
  void EscalateToLevel2(C_actor* target);
  void RaiseHuntsToLevel3(C_actor* target);
  void RaiseHuntsToLevel2(C_actor* target);
  bool KnowsTargetVehicle(const C_actor* actor) const;
  void LearnTargetVehicle(const C_actor* actor);
  void ReportTargetSeen(C_actor* seen, C_actor* hunter);

  // ---- queries ----
  // A member of a hunt on the actor perceived it within the last 2000 ms.
  bool WasSeenRecently(const C_actor* actor) const;
  bool IsTarget(const C_actor* actor) const;
  // Some hunt includes the human as target or member (a locked player still
  // takes hits then).
  bool IsInHunt(const C_actor* actor) const;
  S_hunt* FindHuntOfMember(const C_actor* actor);
  S_hunt* FindHuntById(uint32_t id);
  static int32_t IndexOfMember(const S_hunt& hunt, const C_actor* actor);
  bool IsTargetBeingPulledOut(const C_actor* actor) const;

  // ---- arrests ----
  void EndHuntsOnTarget(C_actor* target, C_actor* keep);
  void SetPoliceItch(uint8_t value) { arrest_in_progress = value; }
  bool GetPoliceItch() const { return arrest_in_progress != 0; }
  // Every other AI human stands idle while the arrest runs; only those
  // raised here are let go again (one that leaves meanwhile is dropped from
  // the set and never touched).
  void FreezeOtherEnemies(const C_actor* a, const C_actor* b);
  // The police check's words for the arrest support: a hit or a ramming
  // raises the hunts on the suspect to level 3 or 2, the officer's arrest
  // ends the other hunts on the suspect, the others stand while it plays,
  // and its end starts the fail countdown. A warning and the check's object
  // list change nothing in the hunts.
  bool HasTargetFlag(const C_actor* actor) const { return IsTargetBeingPulledOut(actor); }
  void ReportTargetHit(C_actor* suspect) { EscalateToLevel3(suspect); }
  void ReportTargetRammed(C_actor* suspect) { EscalateToLevel2(suspect); }
  void ReportWarning(C_actor*, C_actor*) {}
  void AssignOfficer(C_actor* suspect, C_actor* officer) { EndHuntsOnTarget(suspect, officer); }
  void ClearObjectList() {}
  void CapBusyTime() { StartFailCountdown(); }
  void SuspendOthers(const C_actor* officer, const C_actor* suspect) {
    FreezeOtherEnemies(officer, suspect);
  }
  void ResumeOthers(const C_actor* officer, const C_actor* suspect) {
    UnfreezeOtherEnemies(officer, suspect);
  }
  void UnfreezeOtherEnemies(const C_actor* a, const C_actor* b);
  void StartFailCountdown();
  bool IsFailCountdownOver() const { return fail_countdown == 0; }
  void SetTaxiPassenger(C_actor* enemy) { taxi_passenger = enemy; }
  // The hunt cars and the members seated in them leave play; the hunts stay.
  void RemoveHuntCars();

  // How many car changes were heard (a diagnostic for the tests and the log).
  int32_t sightings_updated = 0;

  // Held by pointer: a record stays where it is while others come and go.
  std::vector<std::unique_ptr<S_hunt>> hunts;
  uint32_t next_id = 0;
  uint32_t fail_countdown = kHuntNoCountdown;
  float speed_factor = 1.0f;
  uint8_t arrest_in_progress = 0;
  C_actor* taxi_passenger = nullptr;
  // Busy time, ms: while an arrest runs 12000, after it the fail countdown
  // (at most 12000); 0 when idle.
  uint32_t counter = 0;
  // The AI humans FreezeOtherEnemies raised (identities only: RemoveActor
  // drops a leaving one), and whether the taxi passenger was.
  std::vector<const C_actor*> frozen;
  uint8_t passenger_frozen = 0;

private:
  void UpdateHunt(S_hunt& hunt, uint32_t dt);
  void UpdateSighting(S_hunt& hunt, uint32_t dt);
  // Step 9 of the update: false when the hunt ended.
  bool ApplyStateRules(S_hunt& hunt, bool changed);
  void CarPhaseStep(S_hunt& hunt);
  void CallForHelp(S_hunt& hunt, const std::vector<C_actor*>& callers, uint32_t seen);
  // The car to the chase manager with the hunt's flags and limit (shorter
  // when again).
  void HandToChase(S_hunt& hunt, bool again, bool remove_tag);
  void DropFromChase(S_hunt& hunt, bool top_level);
  uint32_t Now() const;
};
