// The single race: "singlerace" sets the circuit, the car, the opponents,
// the laps, the mirrored track, damage and difficulty; "singleracesecond"
// shows the circuit's best laps and the field and starts practice (42),
// qualification (43), the race (44) or the replay (45); "selectcircuit"
// chooses the circuit (a locked one is offered disabled) and
// "selectopponents" the opponents' cars, one maker choice per slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/racing/race_manager.h"
#include "game/racing/screens/race_screen.h"

// Control ids of "singlerace".
enum : int32_t {
  kSingleRacePicture = 100,
  kSingleRaceCircuitName = 12,
  kSingleRaceCarName = 200,
  kSingleRaceCircuit = 471,
  kSingleRaceCar = 472,
  kSingleRaceOpponents = 474,
  kSingleRaceMirror = 475,
  kSingleRaceOptions = 476,
  kSingleRaceLaps = 477,
  kSingleRaceStart = 478,
  kSingleRaceUnused = 479,
  kSingleRaceBack = 480,
};
// Text ids of the mirror toggle.
inline constexpr int32_t kTextMirrorOff = 475;
inline constexpr int32_t kTextMirrorOn = 476;
inline constexpr int32_t kMinLaps = 1;
inline constexpr int32_t kMaxLaps = 99;

// Control ids of "singleracesecond" and "championshiprace" (the start
// buttons give the loop codes 42..45).
enum : int32_t {
  kRaceStartPractice = 451,
  kRaceStartQualification = 452,
  kRaceStartRace = 453,
  kRaceStartReplay = 454,
  kRaceStartDamage = 456,
  kRaceStartBack = 457,
};
// Text ids of the damage line: on, off.
inline constexpr int32_t kTextDamageShownOn = 458;
inline constexpr int32_t kTextDamageShownOff = 459;
// Best laps the start screen shows at most.
inline constexpr size_t kStartScreenBestLaps = 12;

// Control ids of "selectcircuit" and "selectopponents".
enum : int32_t {
  kRaceListWindow = 1,
  kRaceListFirstRow = 100,
  kRaceListLastRow = 149,
  kRaceListAccept = 500,
  kRaceListCancel = 501,
  kCircuitPicture = 1000,
};

// The loop code of a start button 451..454, 0 for any other id.
int32_t RaceStartCode(int32_t command);

class C_single_race_screen : public C_race_screen {
public:
  C_single_race_screen() { OwnPage(); }
  const char* GetName() override { return "singlerace"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;
  void OnTick(int32_t ms) override;

  uint32_t chosen_car = kNoCar;
  std::string picture;

private:
  void EnableStart();
};

class C_single_race_start_screen : public C_race_screen {
public:
  C_single_race_start_screen() { OwnPage(); }
  const char* GetName() override { return "singleracesecond"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;

  uint32_t chosen_car = kNoCar;
  std::string picture;
};

class C_circuit_select_screen : public C_race_screen {
public:
  C_circuit_select_screen() { OwnPage(); }
  const char* GetName() override { return "selectcircuit"; }
  int32_t BuildControls() override;
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control* old) override;
  int32_t OnCommand(int32_t command) override;

  std::string picture;
};

class C_opponent_select_screen : public C_race_screen {
public:
  const char* GetName() override { return "selectopponents"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;

  std::array<uint32_t, kMaxOpponents> cars{};
  uint32_t count = 0;  // slots offered
};
