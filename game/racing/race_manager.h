// C_race_manager: the racing mode. The game holds one (C_game::race_manager)
// from the main menu's racing entry until the racing menus are left, or from
// a script's race start until its mission ends; none at every other time, and
// many parts of the game test for it. It owns the circuit and championship
// tables, the best times and progress, and the opponents.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/racing/lap_segments.h"
#include "game/racing/race_tables.h"
#include "game/racing/racer.h"
#include "platform/math3d.h"

class C_car;
class C_car_driver;
class C_actor;
class Y3D_frame;
struct S_timed_point;

enum : uint32_t { kRaceKindChampionship = 1, kRaceKindSingle = 2, kRaceKindReplay = 3 };
enum : int32_t {
  kRaceModeNone = 0,
  kRaceModePractice = 1,
  kRaceModeQualification = 2,
  kRaceModeRace = 3,
};
inline constexpr uint32_t kMaxOpponents = 20;
// The race list holds the player and every opponent.
inline constexpr uint32_t kMaxRacers = kMaxOpponents + 1;
inline constexpr uint32_t kOpponentProfileCount = 14;
inline constexpr uint32_t kPracticeLaps = 99;
inline constexpr uint32_t kQualificationLaps = 2;
inline constexpr uint32_t kDefaultLaps = 3;
inline constexpr uint32_t kDefaultDifficulty = 2;
// A script race's first opponent always drives this car.
inline constexpr uint32_t kScriptRaceFirstOpponentCar = 43;
// The category word of a car's information that lets it race its class.
inline constexpr uint32_t kRacingCarCategory = 0x2000000;
inline constexpr char kScriptRacePlayerName[] = "Tavio Brenzo";
// Codes of the racing menu loop.
enum : int32_t {
  kRaceMenuLeave = 33,
  kRaceMenuPractice = 42,
  kRaceMenuQualification = 43,
  kRaceMenuRace = 44,
  kRaceMenuReplay = 45,
};
// Pause-menu codes of the race loop.
enum : int32_t { kRacePauseQuit = 33, kRacePauseRefresh = 34, kRacePauseRetire = 35 };

// A row of the opponent profile table.
struct S_opponent_profile {
  const char* name;
  int32_t driver_model;  // 57..61
  float skill;           // 0.95..1.05
};
extern const S_opponent_profile kOpponentProfiles[kOpponentProfileCount];

// The screen the racing menu continues with after a race.
enum class E_race_screen {
  kNone,
  kChampionshipRace,  // championship screens down to "championshiprace"
  kSingleRaceSecond,  // single-race screens down to "singleracesecond"
  kChampionship,      // the championship screen
  kSelectInRound,     // championship screens down to "selectinround"
  kSingleRace,        // the single-race screen
};

// Ranking during the race (negative: a comes first) and the start order.
int CompareRaceOrder(const C_racer& a, const C_racer& b);
int CompareStartOrder(const C_racer& a, const C_racer& b);

class C_race_manager {
public:
  C_race_manager();
  ~C_race_manager();
  C_race_manager(const C_race_manager&) = delete;
  C_race_manager& operator=(const C_race_manager&) = delete;

  // ---- tables (race_tables.cpp and the manager's loaders) ----
  bool LoadCircuits();
  bool LoadChampionships();
  void UpdateStandings();
  void AssignRoundPlaces(S_round& round);
  bool IsLastRound() const;

  // ---- record files (race_manager_records.cpp) ----
  bool LoadTimes();
  bool SaveTimes() const;
  bool LoadProgress();
  bool SaveProgress() const;
  bool RecordLapTime(C_racer& racer, uint32_t race_time);
  bool RecordRaceTime(C_racer& racer);

  // ---- selection and opponents ----
  S_circuit* GetCircuit() const { return circuit; }
  S_circuit* GetCircuitByIndex(int32_t index) const;
  int32_t GetCircuitIndex() const;
  int32_t GetChampionshipIndex() const;
  void SelectCircuit(S_circuit* c);
  void SelectChampionship(S_championship* ch);
  void SelectRound(S_round* r);
  void CreateOpponents(int32_t count);
  void SetOpponentCars(const uint32_t* car_ids, uint32_t count);
  void AddOpponent(uint32_t car_id, int32_t profile_index);
  void DeleteOpponents();
  uint32_t GetOpponentCount() const { return opponent_count; }
  bool IsReadyToRace() const;
  int32_t AssignOpponentProfile(C_racer& racer, int32_t index);
  uint8_t ToggleViewFlag() { return view_toggle = view_toggle ? 0 : 1; }
  uint8_t GetViewFlag() const { return view_toggle; }
  void SetDamageOption(uint8_t value) { car_damage = value; }
  float GetDifficultyFactor() const;
  void GetDriverFactors(float& a, float& b) const;
  void PauseBegin();
  void PauseEnd();
  void LoadReplaySetup(uint32_t size, const uint8_t* block);

  // ---- race set-up and clean-up (race_setup.cpp) ----
  void RaceInit();
  void RaceDone();
  // The race list by the mode and every racer's race counters.
  void SetupRacers();
  // Every racer of the race on its start mark, then the view.
  void PlaceRacers();
  // The player, the camera, the HUD's race values and the map marks.
  void SetupRaceView();

  // ---- race progress (race_progress.cpp) ----
  void Update(int32_t dt_ms);
  void UpdateRacerProgress(C_racer& racer);
  // 0 still on its segment, 1 onto the next, -1 back onto the previous,
  // -100 on none of the three (or without a car).
  int32_t LocateRacer(C_racer& racer);
  // The first segment of the path that holds the racer, -1 when none.
  int32_t FindRacerSegment(C_racer& racer);
  // Whether the point lies between the previous segment's cross-line and the
  // segment's own; fraction 0 on the first, 1 on the second.
  static bool TestSegment(const S_race_segment& segment, const S_vector& position,
                          float& fraction);
  void AssignRemainingPlaces();
  void SimulateQualifying();
  void AdjustOpponentSpeeds();
  // Along the path, positive when b is ahead of a.
  float GetTrackDistance(const C_racer& a, const C_racer& b) const;
  // Sorts the race list with CompareRaceOrder, or its first count entries
  // with CompareStartOrder; racers that compare equal keep their order.
  void SortRaceList();
  void SortStartList(uint32_t count);

  // ---- lap segments (lap_segments.cpp) ----
  bool LoadLapSegments();
  bool SaveLapSegments() const;
  void BuildLapSegments();
  void ClearLapSegments();
  bool TrackLapSegment(uint32_t dt, const S_vector& position, const S_vector& movement,
                       float speed);
  void FinishLapSegment(uint32_t segment);
  int32_t GetPlayerClassRow() const;
  uint32_t GetRowLapTime(uint32_t row) const;
  // The tracker's working copy starts on the first segment of the player's row.
  void ResetLapTracker();

  // ---- race end (race_end.cpp) ----
  // The end of the player's race; always true.
  bool RaceFinished();
  void CreatePodium();
  void DeletePodium();

  // ---- race cameras (race_camera.cpp) ----
  // The game camera follows racer n of the race list (racer 0 past its end).
  void WatchRacer(uint32_t n);

  // Creates the manager for a mission script's race; nothing when one exists.
  static void StartScriptRace(int32_t laps, int32_t opponents, int32_t circuit_index,
                              int32_t player_car);
  // ---- car-ahead detection (race_car_ahead.cpp) ----
  // The car that the driver's car would run into first along both cars'
  // predicted courses, or none.
  C_car* FindCarAhead(C_car* car, C_car_driver* driver);
  // The course the car covers in the look-ahead of its speed (km/h taken as
  // metres), from its front or rear end moved in by the radius; w of each
  // point is the share of the look-ahead used up there.
  static void PredictCarPath(C_car* car, const C_car_driver* driver,
                             std::vector<S_timed_point>& course, bool front, float radius);

  // What the camera and script see of the race in progress.
  int32_t GetRacerCount() const { return static_cast<int32_t>(racers_in_race); }
  C_racer* const* GetRacers() const { return racers.data(); }
  // Racer i of the race list; null past the race.
  C_racer* RacerAt(uint32_t i) const { return i < racers_in_race ? racers[i] : nullptr; }
  // The racer of the race whose car it is (searched from the end), or null.
  C_racer* FindRacerOfCar(const C_actor* car) const;
  // The opponent slot of the racer; opponent count for the player.
  uint32_t OpponentIndex(const C_racer& racer) const;
  bool IsChampionshipRace() const { return kind == kRaceKindChampionship && round; }
  // Pointers to an actor that goes away: the racers' cars and targets.
  void ForgetActor(const C_actor* actor);

  uint8_t view_toggle = 0;
  uint8_t script_race = 0;
  uint8_t start_screen_shown = 0;
  uint8_t run_again = 0;
  uint8_t hits_allowed = 0;  // persons may be hurt while it exists
  CircuitTable circuits;
  ChampionshipTable championships;
  uint32_t kind = 0;
  int32_t mode = kRaceModeNone;
  S_circuit* circuit = nullptr;
  S_round* round = nullptr;
  S_championship* championship = nullptr;
  uint32_t difficulty = kDefaultDifficulty;
  C_racer player;
  std::array<C_racer*, kMaxOpponents> opponents{};  // owned
  // The racers of the race in progress, in rank order during the race
  // (slots 0 .. racers in race - 1; the player's racer or opponents).
  std::array<C_racer*, kMaxRacers> racers{};
  uint32_t laps = kDefaultLaps;
  uint32_t saved_laps = kDefaultLaps;
  uint32_t opponent_count = 0;
  uint32_t racers_in_race = 0;
  uint32_t ranked_racers = 0;
  uint32_t race_time = 0;
  uint32_t pause_start = 0;
  uint32_t race_start = 0;
  uint32_t countdown_acc = 0, countdown_period = 200;
  uint32_t race_started = 0;
  uint32_t countdown_step = 0;
  uint32_t wrong_way_since = 0;
  uint32_t bonus_car = 0;
  uint8_t mirror = 0;
  uint8_t replay_playback = 0;
  uint8_t car_damage = 1;
  uint8_t line_recording = 0;
  uint32_t watched_racer = 0;
  uint32_t watch_acc = 0, watch_period = 200;
  uint32_t speed_adjust_acc = 0, speed_adjust_period = 200;
  // The racing line of each car class and the player's lap tracker.
  LapSegmentRows lap_rows;
  S_lap_tracker lap_tracker;
  std::array<C_actor*, 6> podium_actors{};  // drivers of places 1..3, then their cars
  std::array<Y3D_frame*, 6> podium_models{};
};

// The race manager of the racing mode, null outside it.
C_race_manager* CurrentRace();

// The racing menu loop: returns when the player leaves racing.
void RunRaceMenu();
// Loads and runs the selected circuit's mission as often as run again asks;
// the screen the menu continues with.
E_race_screen RunRaceMission();
// The next screen after a race by mode and kind.
E_race_screen NextRaceScreen(int32_t mode, uint32_t kind, const C_race_manager& race);
// The frame loop of a race; its result (the championship movie's, else 0).
int32_t RunRaceLoop();
void LoadMenuMission();
// 1 the player won, 2 did not finish, 0 any other place; 3 without a script race.
int32_t RunScriptRace();
