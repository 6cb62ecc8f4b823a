// The police: suspects, offences, pursuit and road blocks; embedded in the
// mission runtime.
#pragma once

#include <cstdint>
#include <vector>

class C_actor;
class C_car;
class C_human;

// A road-block entry: a road-graph point index and its active switch.
struct S_road_block_entry {
  uint16_t road_point = 0xffff;
  uint8_t active = 0;
};

// A road-block marker of the scene; the police own its fields.
struct S_roadblock_point {
  uint16_t road_point = 0xffff;  // nearest point of the road graph
  uint8_t in_use = 0;
  std::vector<uint32_t> units;
};

class C_police_manager {
public:
  C_police_manager();
  ~C_police_manager();

  void AddDisposableActor(C_actor* actor);
  void RemoveDisposableActor(C_actor* actor);
  // Before the attendant's service: the finished AI persons go.
  void DisposeFinishedEnemies();
  // A car made to replace a traffic car is removed with the police's.
  void AddSpawnedActor(C_actor* car);
  // A car entered leaves the road block that named it.
  void RenameRoadBlockCar(C_actor* car);
  void AddSuspect(C_human* human);
  void RemoveSuspect(C_human* human);
  bool CallSupport(C_actor* actor, int32_t mode, int32_t value);
  void Done();
  void ForceArrest(C_human* human, bool on, bool now);
  int32_t GetActivePursuerCount(const C_human* human) const;
  int32_t GetPursuerCount(const C_human* human) const;
  uint32_t GetSuspectCrashTime(const C_human* human) const;
  uint32_t GetSuspectFireTime(const C_human* human) const;
  int32_t GetSuspectPursuitState(const C_human* human) const;
  uint32_t GetSuspectState(const C_human* human) const;
  // The suspect's offence level (0 without a record).
  int32_t GetSuspectLevel(const C_human* human) const;
  bool IsSuspectHeld(const C_human* human) const;
  static void ReportDamage(C_actor* actor);
  // A suspect fired a weapon; hit someone in melee (offence level at least
  // 2); one more witness against the suspect (the driver of a car that
  // killed someone).
  void ReportShooting(C_actor* shooter);
  void ReportAssault(C_human* human);
  void CountWitness(C_actor* driver);
  // A suspect's car crashed into the element (a static element or another
  // body's volume) with that strength; counted until crashes are pursued.
  void ReportCarCrash(const void* element, float strength);
  // A pursued car drives where driving is an offence.
  static void ReportRecklessDriving(C_car* car);
  void Reset();
  void SetActive(bool on, uint32_t arrest_text, int32_t flag);
  bool IsActive() const { return active != 0; }
  void SetSpeeds(float first, float second);
  void SetSuspectCar(C_human* human, C_car* car);
  // While the police are on: a suspect shows a weapon (marked armed for
  // 5000 ms when it is visible, until it is put away when not) or puts it
  // away (the mark cleared).
  void SetSuspectArmed(C_actor* suspect, bool armed, bool visible);
  // The player breaks into a police car: counted until the police react to it.
  void OnSuspectItem(C_actor* suspect, C_actor* police_car);
  void Tick(int32_t dt_ms);
  // The police check's calls: units sent toward a suspect who walks away,
  // the pursuit of a suspect stopped, and the check's mark while it holds a
  // suspect. Least forms until the pursuit is built: the dispatches and
  // stops are counted.
  void DispatchUnits(C_actor* suspect, bool skip_if_incognito, bool by_officer);
  void StopPursuit(C_actor* actor, bool count);
  void SetCheckInProgress(bool on) { check_in_progress = on ? 1 : 0; }
  int32_t dispatches = 0, pursuits_stopped = 0;
  uint8_t check_in_progress = 0;

  uint8_t active = 0;  // the first byte: set while the police are on
  std::vector<S_road_block_entry> road_blocks;
  std::vector<C_human*> suspects;
  std::vector<C_actor*> disposable;
  int32_t crashes_reported = 0;
  float last_crash_strength = 0.0f;
  float speeds[2] = {};
  uint32_t suspect_flags = 0;  // kSuspectArmed
  int32_t armed_time_ms = 0;   // 0 while the mark holds until the weapon goes
  int32_t police_cars_broken_into = 0;
  int32_t disposals_asked = 0;  // DisposeFinishedEnemies calls
  // Until the police are built: spawned cars kept for removal, and the
  // cars entered that a road block might name.
  int32_t spawned_kept = 0;
  int32_t road_block_renames = 0;
};

// Suspect flag: carries a visible weapon.
inline constexpr uint32_t kSuspectArmed = 0x0800;
