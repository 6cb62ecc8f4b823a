// The police: suspects, their offences and the pursuit they bring; embedded
// in the mission runtime, which ticks it once a frame. Reports about actors
// that are no suspect, and reports while the manager is off, are ignored.
// Times are milliseconds; speeds m/s. Police units, road blocks and the
// disposal of spent actors live in police_units.cpp and police_road_blocks.cpp;
// the pooled cars, barriers and policemen belong to the manager from its
// first switch-on in a mission until Done.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_car;
class C_human;
class C_mission;

// A road-block marker of the scene (C_mission::road_blocks); the police own
// its fields: in_use while a road block stands there, units its pooled cars,
// barriers and policemen (not owned).
struct S_roadblock_point {
  uint16_t road_point = 0xffff;  // nearest point of the road graph
  uint8_t in_use = 0;
  std::vector<C_actor*> units;
};

// One entry of a road-block pool: the actor (owned by the pool) and whether
// it is parked and free to take.
struct S_road_block_slot {
  C_actor* actor = nullptr;
  uint8_t idle = 1;
};

inline constexpr int32_t kRoadBlockCarPool = 16;
inline constexpr int32_t kRoadBlockBarrierPool = 8;
inline constexpr int32_t kRoadBlockPolicemanPool = 36;
inline constexpr size_t kPoliceSpawnedKept = 5;  // cars the player took over
inline constexpr float kRoadBlockNear2 = 22500.0f;  // 150 m: a road block is built from here
inline constexpr float kRoadBlockFar2 = 40000.0f;   // 200 m: ... and released beyond
inline constexpr float kPoliceDisposeNear2 = 22500.0f;  // 150 m from the camera
inline constexpr int32_t kRoadBlockHuntKind = 6;
inline constexpr uint32_t kPoliceMarkColour = 0xFFFF0000;  // red map marks
inline constexpr uint32_t kDriverStatePooling = 49;  // held at 0 while the pools are built
// The program-wide counter of road-block cars the player took over
// ("corepoli_%04i"); never reset.
extern int32_t g_police_car_rename_counter;

// Offence flags of a suspect (`flags`; the crash bits also in `crash_flags`).
enum : uint16_t {
  kOffenceFirearm = 0x0001,         // a firearm in hand
  kOffenceFired = 0x0002,           // fired a weapon
  kOffenceSpeeding = 0x0004,        // car faster than the lower limit
  kOffenceCrashObject = 0x0008,     // car hit something that is no human or car
  kOffenceCrashCar = 0x0010,        // car hit a car
  kOffenceCrashHuman = 0x0020,      // car hit a person
  kOffenceSurface = 0x0040,         // a wheel on forbidden ground
  kOffenceAssault = 0x0200,         // melee assault
  kOffenceRedLight = 0x0400,        // drove through a red light
  kOffenceArmed = 0x0800,           // carries a visible weapon
  kOffenceDamage = 0x1000,          // damaged property
  kOffencePoliceAttacked = 0x2000,  // attacked a police pedestrian
  kOffenceForced = 0x4000,          // forced by the script
  kOffenceRammed = 0x8000,          // rammed a police car
};
inline constexpr uint16_t kOffenceCrashBits =
    kOffenceCrashObject | kOffenceCrashCar | kOffenceCrashHuman;

// Offence reasons; the HUD shows text 2100 + reason (police on foot sent) or
// 2150 + reason (a police car sent).
enum : int32_t {
  kReasonNone = -1,
  kReasonFirearm = 0,
  kReasonShooting = 1,
  kReasonSpeeding = 2,
  kReasonCrash = 3,
  kReasonSurface = 4,
  kReasonAssault = 5,
  kReasonRedLight = 6,
  kReasonArmed = 7,
  kReasonDamage = 8,
  kReasonPoliceAttacked = 9,
  kReasonRammed = 10,
};

inline constexpr uint32_t kPolicePassMs = 330;      // offence and pursuit pass
inline constexpr uint32_t kPoliceDisposalMs = 913;  // disposal pass
inline constexpr uint32_t kPoliceRedLightMs = 217;  // red-light check
inline constexpr float kPoliceSpeedLimit = 17.0f;
inline constexpr float kPoliceSpeedLimitHigh = 28.0f;
inline constexpr uint32_t kPoliceFirstFrames = 10;         // crashes and flags are ignored before
inline constexpr uint32_t kMissionPoliceSuspended = 0x40;  // bit of C_mission::flags
inline constexpr uint32_t kTextArrestStarted = 2200;

// A repeating timer: dt is added; when the sum exceeds the period the period
// is taken off once and the timer fires (at most once a frame).
struct S_police_timer {
  uint32_t accumulated = 0;
  uint32_t period = 200;
  bool Advance(uint32_t dt);
};

// One watched actor: the player, or an AI human a script added.
struct S_police_suspect {
  C_human* actor = nullptr;
  C_car* car = nullptr;  // the car (type 4) the suspect sits in
  uint16_t flags = 0;
  uint16_t crash_flags = 0;  // crash bits kept while crash_time runs
  int32_t armed_time = 0;
  int32_t fire_time = 0;      // cap 60000
  uint16_t surface_time = 0;  // cap 5000
  int32_t crash_peak = 0;     // cap 4000
  int32_t crash_time = 0;     // cap 20000
  int32_t assault_time = 0;
  int32_t minor_time = 0;      // damage and red light
  int32_t ended_pursuits = 0;  // counted for suspects other than the player
  uint8_t road_block_alert = 0;
  float last_x = 0.0f, last_z = 0.0f;  // car position at the last red-light check
  uint16_t pursuit_state = 0;          // 0 none, 1..3 the response levels
  uint16_t level = 0;                  // offence level found during the current pass
  int32_t escape_countdown = -1;       // -1: none
  int32_t escape_total = 0;
  uint8_t countdown_armed = 0;
  uint8_t incognito = 0;  // the police lost track of his vehicle
  C_car* known_car = nullptr;
  uint8_t known_on_foot = 0;
  int32_t support_stage = 0;  // 0..2 support calls made
  C_car* rammed_car = nullptr;
  int32_t reason = kReasonNone;
  int32_t witnesses = 0;
  uint8_t rammed_heavy = 0;
  std::vector<C_actor*> pursuers;  // police units after him (not owned)

  // Raises level to at least n; the reason is stored when it rises.
  void RaiseLevel(uint16_t n, int32_t why);
  void RaiseLevel(uint16_t n);
  bool HasLivingPursuers() const;
};

class C_police_manager {
public:
  C_police_manager();
  ~C_police_manager();

  // ---- switches and suspects (police_manager.cpp) ----
  // POLICEMANAGER_ON: nothing when on equals the current state.
  void SetActive(bool on, int32_t failure_text, bool car_variant);
  bool IsActive() const { return active != 0; }
  void AddSuspect(C_human* human);
  void RemoveSuspect(C_human* human);
  void SetSuspectCar(C_human* human, C_car* car);
  void SetSpeedLimits(float low, float high);
  // An actor leaving the mission: its record goes, and no record keeps it.
  void ForgetActor(const C_actor* actor);
  void Reset();
  void Done();

  // ---- reports of offences (police_reports.cpp) ----
  void ReportShooting(C_actor* shooter);
  void ReportAssault(C_actor* actor);
  void ReportDamage(C_actor* actor);
  void SetSuspectArmed(C_actor* suspect, bool armed, bool visible);
  void ReportForbiddenSurface(C_car* car);
  // A suspect's car hit the contact's element (an actor's volume or the
  // static world) at that speed.
  void ReportCarCrash(C_car* car, const void* contact, float speed);
  void ReportPoliceCarRammed(C_actor* actor, C_car* police_car, float speed);
  void ReportPoliceAttacked(C_actor* actor);
  void CountWitness(C_actor* actor);
  void OnSuspectEntersCar(C_actor* actor, C_car* car);
  // The player breaks into a police car: the get-into-car report.
  void OnSuspectItem(C_actor* suspect, C_car* police_car);
  void ForceArrest(C_actor* actor, bool on, bool arm);
  void StartArrest(C_actor* actor);
  void StopPursuit(C_actor* actor, bool count);
  void RaisePursuitState(C_actor* actor, bool to_three);
  void SetKnownVehicle(C_actor* actor, C_car* car, bool on_foot);
  void SetRoadBlockAlert(C_actor* actor);

  // ---- queries: 0 or false without a record ----
  uint32_t GetSuspectState(const C_actor* actor) const;
  uint32_t GetSuspectCrashTime(const C_actor* actor) const;
  uint32_t GetSuspectFireTime(const C_actor* actor) const;
  int32_t GetPursuerCount(const C_actor* actor) const;
  int32_t GetSuspectPursuitState(const C_actor* actor) const;
  // The standing police response the speech cues read (the pursuit state).
  int32_t GetSuspectLevel(const C_actor* actor) const;
  int32_t GetActivePursuerCount(const C_actor* actor) const;
  int32_t GetEndedPursuitCount(const C_actor* actor) const;
  bool IsSuspectIncognito(const C_actor* actor) const;
  bool IsEscapeCountdownArmed(const C_actor* actor) const;
  bool IsPlayerWanted() const;
  // POLICEITCHFORPLAYER: 1 while police are after the player.
  bool GetPoliceItchForPlayer() const;
  S_police_suspect* FindSuspect(const C_actor* actor) const;
  S_police_suspect* FindSuspectByCar(const C_car* car) const;

  // ---- the frame (police_tick.cpp) ----
  void Tick(uint32_t dt_ms);

  // ---- police units and disposal (police_units.cpp) ----
  // Actors removed once they are out of the way (listed once each).
  void AddDisposableActor(C_actor* actor);
  // Off the list and out of every pursuit; a crewed police car no longer
  // counts as the traffic's.
  void RemoveDisposableActor(C_actor* actor);
  // Before the attendant's service: the drivers pulled out of cars go.
  void DisposeFinishedEnemies();
  // A car the player took over; beyond five the oldest goes.
  void AddSpawnedActor(C_actor* car);
  // Every 913 ms: the listed actors far from the camera, out of sight or
  // done with their hunt go back to their pool or leave the mission; all
  // takes every one.
  void DisposeFarActors(bool all);
  void TrimSpawnedActors();
  void RemoveSpawnedActors();
  // Police pedestrians near the suspect and cars from the traffic crewed
  // from the policemen's pool, by the suspect's pursuit state.
  void DispatchUnits(C_actor* suspect, bool skip_if_incognito, bool by_officer);
  // A pooled car with two policemen on the road about `distance` away,
  // facing the suspect, hunting him with a hunt of `kind`; false when none
  // could be placed.
  bool CallSupport(C_actor* suspect, int32_t kind, float distance);
  void AddPursuer(C_actor* suspect, C_actor* unit);
  void RemovePursuerEverywhere(C_actor* unit);

  // ---- road blocks and their pools (police_road_blocks.cpp) ----
  // The player took over a pooled car: it is named "corepoli_%04i" and
  // stays in the pool.
  void RenameRoadBlockCar(C_actor* car);
  // After pass one: road blocks go up in front of alerted suspects 150 to
  // 200 m from a marker, and come down when none is within 200 m.
  void RoadBlockStep();
  // Cars across the lanes, barriers and a policeman on every lane of the
  // marker's road; false when its road has no node or link at an end.
  bool BuildRoadBlock(size_t point, C_actor* suspect);
  void RebuildBridgeNodes();
  // Each empty pool is filled (16 cars, 8 barriers, 36 policemen).
  void BuildRoadBlockPools();
  // Mission end: cars and policemen parked in the game's store or
  // released, barriers released.
  void ReleaseRoadBlockPools();
  // Null when the pool holds no idle entry.
  C_car* PlaceRoadBlockCar(const S_vector& pos, const S_vector& dir);
  C_actor* PlaceBarrier(const S_vector& pos, const S_vector& dir);
  C_human* PlaceRoadBlockPoliceman(const S_vector& pos, const S_vector& dir);
  C_car* TakeRoadBlockCar();
  // The traffic's police car of that model, from the pool (case ignored).
  C_car* TakeRoadBlockCarByModel(const char* model_name);
  C_actor* TakeBarrier();
  C_human* TakeRoadBlockPoliceman();
  // True when the actor belongs to its pool (an idle one stays as it is).
  bool ReturnRoadBlockCar(C_car* car);
  bool ReturnBarrier(C_actor* barrier);
  bool ReturnRoadBlockPoliceman(C_actor* actor);
  bool ReturnRoadBlockActor(C_actor* actor);
  int32_t CountIdlePolicemen() const;
  bool IsPooled(const C_actor* actor) const;

  // A police check holds a suspect (the officer's scene plays).
  void SetCheckInProgress(bool on) { check_in_progress = on ? 1 : 0; }

  // ---- fields ----
  uint8_t active = 0;
  S_police_timer timer_a;  // offence and pursuit pass
  float speed_limit = kPoliceSpeedLimit;
  float speed_limit_high = kPoliceSpeedLimitHigh;
  S_police_timer timer_b;  // disposal pass
  S_police_timer timer_c;  // red-light check
  int32_t failure_text_id = 0;
  uint8_t car_variant = 0;
  uint8_t check_in_progress = 0;
  std::vector<std::unique_ptr<S_police_suspect>> suspects;
  std::vector<S_road_block_slot> pool_cars;
  std::vector<S_road_block_slot> pool_barriers;
  std::vector<S_road_block_slot> pool_policemen;
  std::vector<C_actor*> disposable;
  std::vector<C_actor*> spawned;
  std::vector<uint16_t> bridge_nodes;
  // What was asked and sent (the log and the tests read them).
  int32_t dispatches = 0;
  uint16_t dispatch_logged_state = 0;
  int32_t support_calls = 0;
  int32_t road_blocks_built = 0;

private:
  void RedLightCheck(S_police_suspect& s, C_mission* mission);
  void PassOne(S_police_suspect& s, C_mission* mission);
  void PassTwo(S_police_suspect& s, C_mission* mission);
  void ShowPoliceSymbol(S_police_suspect& s, C_mission* mission);
  void EscapeProgress(C_mission* mission);
  // SetActive's work inside the driver-state bracket.
  void SwitchOn(bool on);
  // The common steps of every unit put into play (police_units.cpp).
  void PutPolicemanIntoPlay(C_human* man, C_car* car, int32_t seat, bool support,
                            S_police_suspect& s);
  void PutPoliceCarIntoPlay(C_car* car);
  void Dispose(C_actor* actor);
};
