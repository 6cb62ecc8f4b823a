/*
 * Builds the result screens from the race manager: a time list on one side, the field of racers on
 * the other. BuildControls writes the whole screen from scratch, and OnTick has Refresh run it
 * again, so racers who finish late turn up without any event being sent. Row numbers are written
 * first; names and values then go to the row of a racer's place, not of its position in the race
 * list. Commands become loop codes through the virtual ResultCode, and F2 flips a view flag kept
 * in the race manager, which therefore outlasts the rebuilds.
 */
#include "game/racing/screens/result_screens.h"

#include <algorithm>

#include "game/framework/car_index.h"
#include "game/framework/text_db.h"
#include "game/racing/race_manager.h"
#include "game/ui/screens/garage_screens.h"
#include "platform/debug_print.h"

namespace {

// The opponent profile whose name the view toggle shows under another.
constexpr size_t kToggledProfile = 0;
constexpr size_t kToggledProfileShownAs = 12;

const char* Text(int32_t id) { return g_text_db.GetText(static_cast<uint32_t>(id)); }

// The title of the run: practice, qualification or race.
void ShowRunTitle(C_menu_screen& screen, int32_t mode) {
  // Text ids follow the order of the modes from 527 on, so a mode outside the range would pick an
  // unrelated text; the title is then left alone.
  if (mode >= kRaceModePractice && mode <= kRaceModeRace)
    screen.SetControlTextId(kResultsWindow, kTextResultsPractice + (mode - kRaceModePractice));
}

// Used as the label callback of FillTimeRows. That is a plain function pointer and can carry no
// state, so the race is looked up here for each record.
std::string ToggledName(const S_time_record& record) {
  const C_race_manager* race = CurrentRace();
  const std::string& from = kOpponentProfiles[kToggledProfile].name;
  if (race && race->GetViewFlag() && record.name.compare(0, 32, from, 0, 32) == 0)
    return kOpponentProfiles[kToggledProfileShownAs].name;
  return record.name;
}

// Rows shown of a best-time list: the first, then more while the rows
// stay below the number of ranked racers.
size_t TimeRowLimit(const C_race_manager& race) {
  return std::max<size_t>(race.ranked_racers, 1);
}

}  // namespace

// 0 stands for "not a closing command", and OnCommand then leaves the screen open. No real loop
// code may therefore be 0.
int32_t SingleRaceResultCode(int32_t command) {
  switch (command) {
    case kResultsContinue: return kResultContinue;
    case kResultsCommand502: return 48;
    case kResultsCommand503: return 49;
    case kResultsRaceAgain: return kResultRaceAgain;
    case kResultsCommand710: return 57;
    case kResultsCommand711: return 58;
    default: return 0;
  }
}

// The same continue button gives 51 here and 47 after a single race. Commands 502 and 503 have no
// code on this screen.
int32_t ChampionshipResultCode(int32_t command) {
  switch (command) {
    case kResultsContinue: return kResultAcceptStandings;
    case kResultsRaceAgain: return kResultRaceAgain;
    case kResultsCommand710: return 57;
    case kResultsCommand711: return 58;
    default: return 0;
  }
}

// ---- what both share ----

int32_t C_race_results_screen::OnKey(int32_t key, uint32_t modifiers) {
  if (key != kKeyF2) return C_race_screen::OnKey(key, modifiers);
  C_race_manager* race = CurrentRace();
  // The window reacts at once. The names from ToggledName and the race-again button are worked out
  // in BuildControls, so they follow at the next refresh.
  if (race) race->ToggleViewFlag();
  ShowControl(kResultsWindow, race && race->GetViewFlag());
  return 0;
}

int32_t C_race_results_screen::OnCommand(int32_t command) {
  if (const int32_t code = ResultCode(command)) CloseAll(-1, code);
  return 0;
}

const char* C_race_results_screen::AnswerName(int32_t code) const {
  switch (code) {
    case kResultContinue: return "continue";
    case kResultRaceAgain: return "race again";
    case kResultAcceptStandings: return "accept the standings";
    case kResultLeave: return "leave";
    default: return nullptr;
  }
}

void C_race_results_screen::Refresh() {
  // Reload comes first, so that the visibility is applied to the controls as they stand after the
  // rebuild.
  Reload();
  const C_race_manager* race = CurrentRace();
  ShowControl(kResultsWindow, race && race->GetViewFlag());
}

// ---- a practice, qualification or race ----

int32_t C_single_race_results_screen::BuildControls() {
  refresh_ms = 0;
  const C_race_manager* race = CurrentRace();
  if (!race) return -1;
  if (race->GetViewFlag()) ShowControl(kResultsRaceAgain, false);
  const S_circuit* circuit = race->GetCircuit();
  if (!circuit) return -1;
  ShowRunTitle(*this, race->mode);
  const C_racer& player = race->player;
  if (player.retired)
    SetControlTextId(kResultsPlaceText, kTextResultsRetiredPlayer);
  else
    SetKeptText(kResultsPlaceText, std::string(Text(kTextResultsPlace)) +
                                       PlaceWord(Text(kTextResultsPlaceWords), player.place));
  // Without a best-lap record the label, name and time are hidden together, so no caption is left
  // standing without its value.
  if (player.best_lap_record) {
    SetControlInt(kResultsRecordTime, static_cast<int32_t>(player.best_lap_record->time_ms));
    SetControlTextId(kResultsRecordLabel, kTextResultsBestLap);
  } else {
    for (int32_t id : {kResultsRecordLabel, kResultsRecordName, kResultsRecordTime})
      ShowControl(id, false);
  }

  S_time_rows rows;
  rows.records = &circuit->best_laps;
  rows.limit = TimeRowLimit(*race);
  rows.label = ToggledName;
  // FillTimeRows compares this address with the entries of best_laps, so the row is marked if the
  // list holds this very record and it lies within the row limit.
  rows.player_record = player.best_lap_record.get();
  rows.empty = Empty::kHide;
  FillTimeRows(rows);

  const bool qualification = race->mode == kRaceModeQualification;
  // A qualification shows times whatever the kind of race. A race shows points in a championship
  // and times otherwise; the column not used is hidden, and the shown one is cloned as the third.
  const bool points = !qualification && race->kind == kRaceKindChampionship;
  ShowControl(points ? kRaceFieldTime : kRaceFieldPoints, false);
  const int32_t third = points ? kRaceFieldPoints : kRaceFieldTime;
  const size_t ranked = race->ranked_racers;
  if (ranked == 0) {
    SetTemplates({kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints, kRaceFieldTime},
                 Empty::kHide);
  } else {
    CloneRows(ranked, {kRaceFieldPlace, kRaceFieldName, third});
    // Places are numbered before the racers are known, so a row keeps its number even while nobody
    // has taken that place.
    for (size_t k = 0; k < ranked; ++k)
      SetControlInt(kRaceFieldPlace + static_cast<int32_t>(k), static_cast<int32_t>(k + 1));
  }
  for (size_t k = 0; k < ranked; ++k) {
    const C_racer* r = RaceListRacer(*race, k);
    if (!r) break;
    if (r->place == 0) {
      // Still racing: its row waits for the next refresh.
      ShowRow(k, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints, kRaceFieldTime}, false);
      continue;
    }
    // Rows exist for places 1 to ranked alone. Place 3 becomes row 2, so the name goes to control
    // 1602.
    if (r->place > ranked) continue;
    const size_t row = r->place - 1;
    const auto at = static_cast<int32_t>(row);
    SetKeptText(kRaceFieldName + at, RacerLabel(r->name, r->car_id));
    if (r->retired) {
      // Both columns get the text, so the racer reads as retired whichever of the two is on show.
      for (int32_t column : {kRaceFieldPoints, kRaceFieldTime}) {
        SetControlTextId(column + at, kTextResultsRetired);
        SetControlInt(column + at, 0);
      }
    } else {
      SetControlInt(kRaceFieldPoints + at, static_cast<int32_t>(r->GetPoints()));
      // A qualification takes the time from grid_key, a race from finish_time.
      SetControlInt(kRaceFieldTime + at,
                    qualification ? r->grid_key : static_cast<int32_t>(r->finish_time));
    }
    if (r->is_player)
      MarkPlayerRow(row, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints, kRaceFieldTime});
  }
  SetControlInt(kResultsBestLap, static_cast<int32_t>(player.best_lap));
  SetControlInt(kResultsFinishTime, static_cast<int32_t>(player.finish_time));
  return 0;
}

void C_single_race_results_screen::OnTick(int32_t ms) {
  refresh_ms += ms;
  // Time adds up until it passes 1000 ms: ticks of 400 give 400, 800 and 1200, and the third one
  // refreshes. The surplus 200 is dropped, so the interval is a minimum and not an exact beat.
  if (refresh_ms <= kSingleResultsRefreshMs) return;
  refresh_ms = 0;
  Refresh();
}

// ---- the championship's standings ----

int32_t C_championship_results_screen::BuildControls() {
  refresh_ms = kChampionshipResultsRefreshMs;
  const C_race_manager* race = CurrentRace();
  if (!race || !race->GetCircuit()) return -1;
  ShowRunTitle(*this, race->mode);
  const C_racer& player = race->player;
  const S_championship* ch = race->championship;
  // The place comes from the championship standings, not from the finish of this race.
  const uint32_t standing = ch ? GetStandingPlace(ch->standings, &player) : 0;
  std::string word = PlaceWord(Text(kTextStandingsPlaceWords), standing);
  // The last character of the place word is cut off, so "first." would read "first". The test is
  // needed because pop_back on an empty string is undefined.
  if (!word.empty()) word.pop_back();
  SetKeptText(kResultsPlaceText, std::string(Text(kTextStandingsPlace)) + word);
  if (player.result_record) {
    SetControlInt(kResultsRecordTime, static_cast<int32_t>(player.result_record->time_ms));
  } else {
    for (int32_t id : {kResultsRecordLabel, kResultsRecordName, kResultsRecordTime})
      RemoveControl(id);
  }

  S_time_rows rows;
  // Race times of this round, not best laps. With no round the list is null, and FillTimeRows
  // removes the templates. No label is set, so the record's bare name is shown without the car.
  rows.records = race->round ? &race->round->results : nullptr;
  rows.limit = TimeRowLimit(*race);
  rows.player_record = player.result_record.get();
  rows.empty = Empty::kRemove;
  FillTimeRows(rows);

  const size_t ranked = race->ranked_racers;
  if (ranked == 0) {
    SetTemplates({kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints}, Empty::kRemove);
  } else {
    CloneRows(ranked, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints});
    for (size_t k = 0; k < ranked; ++k)
      SetControlInt(kRaceFieldPlace + static_cast<int32_t>(k), static_cast<int32_t>(k + 1));
  }
  // Without a championship the loop is skipped: the rows keep their place numbers but get no names
  // or points.
  for (size_t k = 0; k < ranked && ch; ++k) {
    const C_racer* r = RaceListRacer(*race, k);
    if (!r) break;
    const uint32_t place = GetStandingPlace(ch->standings, r);
    // Place 0 would underflow to a huge row index, and a place beyond ranked has no cloned row.
    if (place == 0 || place > ranked) continue;
    const size_t row = place - 1;
    const auto at = static_cast<int32_t>(row);
    // The row of a racer who is not done is hidden at its place in the standings; a later rebuild
    // fills it once done is set.
    if (!r->done) {
      ShowRow(row, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints}, false);
      continue;
    }
    SetControlInt(kRaceFieldPoints + at,
                  static_cast<int32_t>(GetStandingPoints(ch->standings, r)));
    SetKeptText(kRaceFieldName + at, RacerLabel(r->name, r->car_id));
    if (r->is_player) MarkPlayerRow(row, {kRaceFieldPlace, kRaceFieldName, kRaceFieldPoints});
  }
  SetControlInt(kResultsBestLap, static_cast<int32_t>(player.best_lap));
  SetControlInt(kResultsFinishTime, static_cast<int32_t>(player.finish_time));
  return 0;
}

void C_championship_results_screen::OnTick(int32_t ms) {
  // This timer counts down, unlike the one of the single race. From 500, ticks of 200 leave 300,
  // 100 and -100, and the third one refreshes; landing exactly on 0 refreshes too.
  refresh_ms -= ms;
  if (refresh_ms > 0) return;
  refresh_ms = kChampionshipResultsRefreshMs;
  Refresh();
}

// ---- the car a championship unlocked ----

int32_t C_bonus_car_screen::BuildControls() {
  // The label is made between LoadCarInfo and FreeCarInfo. SetKeptText stores a string of its own,
  // so the text outlives the freed table.
  g_game_tables.LoadCarInfo();
  SetKeptText(kBonusCarText, GarageCarLabel(car_id));
  picture = CarPicture(car_id);
  SetControlImage(kBonusCarPicture, picture.c_str());
  g_game_tables.FreeCarInfo();
  dbgPrintf("C_bonus_car_screen: %s unlocked", g_game_tables.GetCarModel(car_id));
  return 0;
}

int32_t C_bonus_car_screen::OnCommand(int32_t) {
  // Whatever the command, the screen ends the loop with the leave code.
  CloseAll(-1, kResultLeave);
  return 0;
}
