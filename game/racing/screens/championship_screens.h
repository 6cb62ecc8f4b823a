// The championship: "championship" lists the championships (won ones
// checked, open ones unchecked, locked ones disabled), "selectinround" the
// rounds of the chosen one alike, and "championshiprace" shows the round's
// best race times and the standings, chooses the car of the championship's
// class and starts practice (42), qualification (43) or the race (44); a
// championship race has no replay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/racing/racer.h"
#include "game/racing/screens/race_screen.h"

// Control ids of "championship".
enum : int32_t {
  kChampionshipWindow = 1,
  kChampionshipFirstLabel = 100,
  kChampionshipMoved = 422,
  kChampionshipBack = 423,
  kChampionshipFirstButton = 440,
  kChampionshipLastButton = 459,
};
// Text ids: the labels 433 + index, the buttons (and the titles of their
// rounds) 440 + index.
inline constexpr int32_t kTextChampionshipLabel = 433;
inline constexpr int32_t kTextChampionshipName = 440;

// Control ids of "selectinround".
enum : int32_t {
  kRoundWindow = 1,
  kRoundFirstRow = 100,
  kRoundLastRow = 149,
  kRoundBack = 500,
};

// Control ids of "championshiprace" beyond the start buttons.
enum : int32_t {
  kChampionshipRaceCar = 455,
  kChampionshipRaceOptions = 456,
};
inline constexpr size_t kChampionshipRaceTimes = 10;

// The check state of a championship's or a round's button: won or done
// checked, open unchecked, locked disabled.
void ShowRaceState(C_menu_screen& screen, int32_t id, uint32_t state);

class C_championship_screen : public C_race_screen {
public:
  const char* GetName() override { return "championship"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;
  void OnTick(int32_t ms) override;
};

class C_round_select_screen : public C_race_screen {
public:
  C_round_select_screen(const std::vector<std::unique_ptr<S_round>>* round_list, int32_t title)
      : rounds(round_list), title_text(title) {}
  const char* GetName() override { return "selectinround"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;
  void OnTick(int32_t ms) override;

  const std::vector<std::unique_ptr<S_round>>* rounds;
  int32_t title_text;
};

class C_championship_race_screen : public C_race_screen {
public:
  C_championship_race_screen() { OwnPage(); }
  const char* GetName() override { return "championshiprace"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;

  uint32_t chosen_car = kNoCar;
  std::string picture;
};
