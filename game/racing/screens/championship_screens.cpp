/*
 * Leads the player from a championship to one of its rounds and on to that round's race page. The
 * screens share their state through the race manager: the first selects the championship, the
 * second the round, and the last reads both back and stores the chosen car in the player's record.
 * Each selection must therefore be made before the next screen is pushed. Lists grow by cloning
 * the row above, and a command id minus the first row's id is the index into the list.
 */
#include "game/racing/screens/championship_screens.h"

#include <algorithm>
#include <new>

#include "game/racing/race_manager.h"
#include "game/racing/screens/car_choice_screens.h"
#include "game/racing/screens/racing_menu_screens.h"
#include "game/racing/screens/single_race_screens.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_control.h"
#include "platform/debug_print.h"

namespace {

// 459 - 440 + 1 = 20 championships; the rounds below get 149 - 100 + 1 = 50 rows.
constexpr size_t kMaxChampionshipRows = kChampionshipLastButton - kChampionshipFirstButton + 1;
constexpr size_t kMaxRoundRows = kRoundLastRow - kRoundFirstRow + 1;

// Below the control, in its parent's units; at_y when it is not there.
float BelowControl(const C_menu_screen& screen, int32_t id, float at_y) {
  const C_menu_control* c = screen.FindControl(id);
  return c ? c->rel_y + c->height : at_y;
}

// Called from OnTick, so the comparison limits SetMenuCamera to ticks where the mode differs.
void KeepCameraAt(int32_t view) {
  if (g_menu_camera_mode != view) SetMenuCamera(view);
}

}  // namespace

void ShowRaceState(C_menu_screen& screen, int32_t id, uint32_t state) {
  // Any state other than done or open counts as locked; its check mark is left untouched because
  // the control is disabled.
  const bool offered = state == kRaceStateDone || state == kRaceStateOpen;
  screen.EnableControl(id, offered);
  if (offered) screen.SetControlBool(id, state == kRaceStateDone);
}

// ---- the championships ----

int32_t C_championship_screen::BuildControls() {
  const C_race_manager* race = CurrentRace();
  // The first entry is read without a further check below, so an empty list has to stop here.
  if (!race || race->championships.empty()) return 0;
  SetControlTextId(kChampionshipFirstLabel, kTextChampionshipLabel);
  SetControlTextId(kChampionshipFirstButton, kTextChampionshipName);
  ShowRaceState(*this, kChampionshipFirstButton, race->championships[0]->state);
  const size_t n = std::min(race->championships.size(), kMaxChampionshipRows);
  // y runs down the window: every clone is placed at it and returns the position for the next,
  // which puts label 1 under button 0 and button 1 under label 1.
  float y = BelowControl(*this, kChampionshipFirstButton, 0.0f);
  for (size_t i = 1; i < n; ++i) {
    const auto k = static_cast<int32_t>(i);
    // For index 2, label 102 is cloned from 101 with text 435, and button 442 from 441 with text
    // 442.
    y = CloneControlAt(y, kChampionshipFirstLabel + k - 1, kChampionshipFirstLabel + k,
                       kChampionshipWindow, kChampionshipMoved, kChampionshipBack, 0);
    SetControlTextId(kChampionshipFirstLabel + k, kTextChampionshipLabel + k);
    y = CloneControlAt(y, kChampionshipFirstButton + k - 1, kChampionshipFirstButton + k,
                       kChampionshipWindow, kChampionshipMoved, kChampionshipBack, 0);
    SetControlTextId(kChampionshipFirstButton + k, kTextChampionshipName + k);
    ShowRaceState(*this, kChampionshipFirstButton + k, race->championships[i]->state);
  }
  return 0;
}

int32_t C_championship_screen::OnCommand(int32_t command) {
  C_race_manager* race = CurrentRace();
  if (command == kChampionshipBack) {
    Close(-1);
  } else if (command >= kChampionshipFirstButton && command <= kChampionshipLastButton && race) {
    const auto index = static_cast<size_t>(command - kChampionshipFirstButton);
    // The id range allows 20 buttons, but the list may be shorter.
    if (index >= race->championships.size()) return 0;
    S_championship* ch = race->championships[index].get();
    race->SelectChampionship(ch);
    dbgPrintf("C_championship_screen: championship %zu chosen, %zu round%s", index,
              ch->rounds.size(), ch->rounds.size() == 1 ? "" : "s");
    // The command doubles as the title's text id, because button ids and name texts both start at
    // 440: button 442 opens rounds titled with text 442. The screen keeps a pointer to the rounds,
    // so the championship must outlive it.
    PushScreen(new (std::nothrow) C_round_select_screen(&ch->rounds, command), command);
  }
  return 0;
}

void C_championship_screen::OnTick(int32_t) { KeepCameraAt(kRacingChampionship); }

// ---- the rounds ----

int32_t C_round_select_screen::BuildControls() {
  // A title of 0 leaves the window's own text in place.
  if (title_text != 0) SetControlTextId(kRoundWindow, title_text);
  if (!rounds) return 0;
  const size_t n = std::min(rounds->size(), kMaxRoundRows);
  float y = BelowControl(*this, kRoundFirstRow, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    // Entries are dereferenced unchecked, so the list must hold no null round.
    const S_round& r = *(*rounds)[i];
    const int32_t row = kRoundFirstRow + static_cast<int32_t>(i);
    if (i > 0) y = CloneControlAt(y, row - 1, row, kRoundWindow, kRoundBack, 0, 0);
    if (r.circuit) SetControlText(row, r.circuit->name.c_str());
    ShowRaceState(*this, row, r.state);
  }
  return 0;
}

int32_t C_round_select_screen::OnCommand(int32_t command) {
  C_race_manager* race = CurrentRace();
  if (command == kRoundBack) {
    Close(-1);
  } else if (command >= kRoundFirstRow && command <= kRoundLastRow && race && rounds) {
    const auto index = static_cast<size_t>(command - kRoundFirstRow);
    if (index >= rounds->size()) return 0;
    // Selected before the push, since the race screen builds its times from race->round.
    race->SelectRound((*rounds)[index].get());
    dbgPrintf("C_round_select_screen: round %zu on \"%s\", %u laps", index + 1,
              race->circuit ? race->circuit->name.c_str() : "no circuit",
              static_cast<unsigned>(race->laps));
    PushScreen(new (std::nothrow) C_championship_race_screen, 0);
  }
  return 0;
}

void C_round_select_screen::OnTick(int32_t) { KeepCameraAt(kRacingChampionship); }

// ---- the championship's race ----

int32_t C_championship_race_screen::BuildControls() {
  const C_race_manager* race = CurrentRace();
  if (!race) return 0;
  // Taken from the player's record on every build, so that record, not chosen_car, decides which
  // car is shown.
  chosen_car = race->player.car_id;
  const bool ready = race->IsReadyToRace();
  // All three starts share one condition; until the race manager is ready, only the car, options
  // and back commands lead anywhere.
  for (int32_t id : {kRaceStartPractice, kRaceStartQualification, kRaceStartRace})
    EnableControl(id, ready);
  EnableControl(kRaceStartReplay, false);

  S_time_rows rows;
  // Without a selected round there are no records, and Empty::kRemove applies to the rows left
  // unfilled.
  rows.records = race->round ? &race->round->results : nullptr;
  rows.limit = kChampionshipRaceTimes;
  rows.label = RecordLabel;
  rows.player_name = &race->player.name;
  rows.empty = Empty::kRemove;
  FillTimeRows(rows);

  const S_championship* ch = race->championship;
  // Counts up to the first standing without a racer, so the filled entries must come first: racers
  // at 0 to 3 and none at 4 give 4 rows, whatever follows.
  size_t entries = 0;
  if (ch)
    while (entries < ch->standings.size() && ch->standings[entries].racer) ++entries;
  if (entries == 0) {
    // With no standings the template row itself has to go, as there is nothing to fill it with.
    SetTemplates({kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints}, Empty::kRemove);
  } else {
    CloneRows(entries, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints});
    for (size_t k = 0; k < entries; ++k) {
      const S_standing& s = ch->standings[k];
      const auto row = static_cast<int32_t>(k);
      SetControlInt(kRaceFieldPlace + row, row + 1);
      SetKeptText(kRaceFieldName + row, RacerLabel(s.racer->name, s.racer->car_id));
      // A racer without points gets no number at all instead of a 0.
      if (s.points == 0)
        RemoveControl(kRaceFieldPoints + row);
      else
        SetControlInt(kRaceFieldPoints + row, static_cast<int32_t>(s.points));
      // Compared by address, so a rival with the same name is not marked.
      if (s.racer == &race->player)
        MarkPlayerRow(k, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints});
    }
  }
  ShowCircuit(picture);
  ShowCarName(chosen_car);
  // A negative index means no championship was found and keeps the title as it is; index 2 gives
  // text 442.
  if (const int32_t index = race->GetChampionshipIndex(); index >= 0)
    SetControlTextId(kRaceScreenTitle, kTextChampionshipName + index);
  dbgPrintf("C_championship_race_screen: %zu best race times, %zu in the standings, %s",
            race->round ? std::min(race->round->results.size(), kChampionshipRaceTimes) : size_t{0},
            entries, ready ? "ready to race" : "no car yet");
  return 0;
}

int32_t C_championship_race_screen::OnCommand(int32_t command) {
  // RaceStartCode gives 0 for commands that start nothing, which then fall through to the page's
  // own buttons. A start code closes the whole stack and travels with CloseAll.
  if (const int32_t code = RaceStartCode(command)) {
    CloseAll(-1, code);
  } else if (command == kChampionshipRaceCar) {
    // The maker screen writes chosen_car only when a car is picked, so backing out keeps the
    // current one.
    PushScreen(new (std::nothrow) C_champ_car_maker_select_screen(&chosen_car), command);
  } else if (command == kChampionshipRaceOptions) {
    PushScreen(new (std::nothrow) C_race_options_screen, command);
  } else if (command == kRaceStartBack) {
    Close(-1);
  }
  return 0;
}

int32_t C_championship_race_screen::OnChildClosed(C_menu_screen*, int32_t child_value,
                                                  int32_t child_result) {
  // Closing the options page, or leaving the car choice with -1, changes nothing here.
  if (child_value != kChampionshipRaceCar || child_result != 1) return 0;
  // Must come before Reload: BuildControls sets chosen_car from the player's record, so a pick not
  // stored there would be lost.
  if (C_race_manager* race = CurrentRace()) race->player.car_id = chosen_car;
  Reload();
  return 0;
}
