// The result screens the race end runs: "singleraceresults" after every
// qualification or race (the circuit's best laps and the field with places,
// points or times), "championshipresults" after a championship race (the
// round's best race times and the standings) and "bonus_car" when winning a
// championship unlocked a car. The two result screens build themselves again
// while they are open (once a second, twice a second), so racers that finish
// behind them take their places; F2 switches the view toggle they share.
#pragma once

#include <cstdint>
#include <string>

#include "game/racing/screens/race_screen.h"

// Control ids of the result screens (rows and columns: race_screen.h).
enum : int32_t {
  kResultsWindow = 1,
  kResultsPlaceText = 101,
  kResultsBestLap = 105,
  kResultsFinishTime = 106,
  kResultsRecordLabel = 110,
  kResultsRecordName = 111,
  kResultsRecordTime = 112,
  kResultsContinue = 501,
  kResultsCommand502 = 502,
  kResultsCommand503 = 503,
  kResultsRaceAgain = 504,
  kResultsCommand710 = 710,
  kResultsCommand711 = 711,
  kBonusCarText = 10,
  kBonusCarPicture = 11,
};

// Loop codes of the result screens.
enum : int32_t {
  kResultContinue = 47,
  kResultRaceAgain = 50,
  kResultAcceptStandings = 51,
  kResultLeave = 52,
};

// Text ids of the result screens.
enum : int32_t {
  kTextResultsPractice = 527,  // 528 qualification, 529 race
  kTextResultsPlace = 530,
  kTextResultsPlaceWords = 531,
  kTextResultsBestLap = 534,
  kTextResultsRetired = 539,
  kTextStandingsPlace = 548,
  kTextStandingsPlaceWords = 549,
  kTextResultsRetiredPlayer = 561,
};
inline constexpr int32_t kKeyF2 = 0x3C;
inline constexpr int32_t kSingleResultsRefreshMs = 1000;
inline constexpr int32_t kChampionshipResultsRefreshMs = 500;
// The second word the race end gives both result screens.
inline constexpr uint32_t kResultsCreatorWord = 200;

// The loop code of a result screen's command, 0 for none.
int32_t SingleRaceResultCode(int32_t command);
int32_t ChampionshipResultCode(int32_t command);

// What both result screens share: the two words the race end gives them, the
// refresh timer, F2's view toggle and the names of their codes.
class C_race_results_screen : public C_race_screen {
public:
  C_race_results_screen(uint32_t first, uint32_t second, int32_t refresh)
      : word_a(first), word_b(second), refresh_ms(refresh) {}
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnCommand(int32_t command) override;
  const char* AnswerName(int32_t code) const override;

  uint32_t word_a, word_b;  // given by the race end, not read
  int32_t refresh_ms;

protected:
  // The screen built again; the window follows the view toggle.
  void Refresh();
  // The loop code of a command, 0 for none.
  virtual int32_t ResultCode(int32_t command) const = 0;
};

class C_single_race_results_screen : public C_race_results_screen {
public:
  C_single_race_results_screen(uint32_t first, uint32_t second)
      : C_race_results_screen(first, second, 0) {}
  const char* GetName() override { return "singleraceresults"; }
  int32_t BuildControls() override;
  void OnTick(int32_t ms) override;

protected:
  int32_t ResultCode(int32_t command) const override { return SingleRaceResultCode(command); }
};

class C_championship_results_screen : public C_race_results_screen {
public:
  C_championship_results_screen(uint32_t first, uint32_t second)
      : C_race_results_screen(first, second, kChampionshipResultsRefreshMs) {}
  const char* GetName() override { return "championshipresults"; }
  int32_t BuildControls() override;
  void OnTick(int32_t ms) override;

protected:
  int32_t ResultCode(int32_t command) const override { return ChampionshipResultCode(command); }
};

class C_bonus_car_screen : public C_race_screen {
public:
  explicit C_bonus_car_screen(uint32_t car) : car_id(car) {}
  const char* GetName() override { return "bonus_car"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;

  uint32_t car_id;
  std::string picture;
};
