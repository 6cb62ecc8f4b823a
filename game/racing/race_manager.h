// C_race_manager: the racing mode. The game holds one (C_game::race_manager)
// from the main menu's racing entry until the racing menus are left, or from
// a script's race start until its mission ends; none at every other time, and
// many parts of the game test for it. It owns the circuit and championship
// tables, the best times and progress, and the opponents.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/racing/race_tables.h"
#include "game/racing/racer.h"
#include "platform/math3d.h"

class C_car;
class C_car_driver;
class C_actor;
class Y3D_frame;

enum : uint32_t { kRaceKindChampionship = 1, kRaceKindSingle = 2, kRaceKindReplay = 3 };
enum : int32_t {
  kRaceModeNone = 0,
  kRaceModePractice = 1,
  kRaceModeQualification = 2,
  kRaceModeRace = 3,
};
inline constexpr uint32_t kMaxOpponents = 20;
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

// One stretch the race cameras cover: the segments above start up to end.
struct S_race_camera_stretch {
  S_vector ref_point{0.0f, 0.0f, 0.0f};
  int32_t start_node = 0;  // segment indices along the lap
  int32_t end_node = 0;
};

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

  // ---- the race mission (race_setup.cpp, race_progress.cpp, race_end.cpp) ----
  void RaceInit();
  void RaceDone();
  void Update(int32_t dt_ms);
  // The end of the player's race (race_end.cpp); always true.
  bool RaceFinished();
  void CreatePodium();
  void DeletePodium();

  // Creates the manager for a mission script's race; nothing when one exists.
  static void StartScriptRace(int32_t laps, int32_t opponents, int32_t circuit_index,
                              int32_t player_car);
  // The car that the driver's car would run into first, or none. Least form
  // until the racing drivers look ahead: none.
  C_car* FindCarAhead(C_car* car, C_car_driver* driver);

  // What the camera and script see of the race in progress.
  int32_t GetRacerCount() const { return static_cast<int32_t>(racers.size()); }
  C_racer* GetRacers() { return racers.data(); }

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
  std::array<C_actor*, 6> podium_actors{};  // drivers of places 1..3, then their cars
  std::array<Y3D_frame*, 6> podium_models{};

  // The racers of the race in progress, in rank order (filled by the race
  // set-up), and the stretches the race cameras cover.
  std::vector<C_racer> racers;
  std::vector<S_race_camera_stretch> segments;
  int32_t node_count = 0;  // segments of the lap
};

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
