/*
 * Leads the player from the single race menu to the start of a run, with screens for the circuit
 * and the opponents beside it. The screens share their state through the race manager, which each
 * method looks up anew and which may be absent. A child screen is pushed with a command id, and
 * OnChildClosed gets that id back to tell which choice has ended. Cars are picked into members of
 * the parent screen by address and reach the race manager afterwards. The start screen finally
 * closes all menus with the loop code of the chosen run.
 */
#include "game/racing/screens/single_race_screens.h"

#include <algorithm>
#include <new>

#include "game/framework/car_index.h"
#include "game/racing/screens/car_choice_screens.h"
#include "game/racing/screens/racing_menu_screens.h"
#include "game/ui/menu/menu_camera.h"
#include "game/ui/menu/menu_control.h"
#include "platform/debug_print.h"

namespace {

constexpr uint32_t kAllCars = 0xFFFFFFFFu;
// Both ends of the id range are rows, hence the + 1.
constexpr size_t kMaxListRows = kRaceListLastRow - kRaceListFirstRow + 1;

bool IsListRow(int32_t id) { return id >= kRaceListFirstRow && id <= kRaceListLastRow; }

}  // namespace

int32_t RaceStartCode(int32_t command) {
  // Maps by offset, so the start commands and the loop codes must run in the same order without
  // gaps: kRaceStartPractice + 2 gives kRaceMenuPractice + 2. 0 means the command starts nothing.
  return command >= kRaceStartPractice && command <= kRaceStartReplay
             ? kRaceMenuPractice + (command - kRaceStartPractice)
             : 0;
}

// ---- the single race ----

int32_t C_single_race_screen::BuildControls() {
  // Without a race manager this value stays, and ShowCarName then leaves the text untouched.
  chosen_car = kNoCar;
  C_race_manager* race = CurrentRace();
  SetControlRange(kSingleRaceLaps, kMinLaps, kMaxLaps);
  SetControlRange(kSingleRaceMirror, kTextMirrorOff, kTextMirrorOn);
  if (race) {
    SetControlInt(kSingleRaceLaps, static_cast<int32_t>(race->laps));
    SetControlBool(kSingleRaceMirror, race->mirror != 0);
    chosen_car = race->player.car_id;
  }
  EnableStart();
  EnableControl(kSingleRaceUnused, false);
  ShowCircuit(picture);
  ShowCarName(chosen_car);
  return 0;
}

void C_single_race_screen::EnableStart() {
  const C_race_manager* race = CurrentRace();
  // Readiness depends on choices made in child screens, so this is called on building and again
  // after a child closes.
  EnableControl(kSingleRaceStart, race && race->IsReadyToRace());
}

int32_t C_single_race_screen::OnCommand(int32_t command) {
  C_race_manager* race = CurrentRace();
  switch (command) {
    case kSingleRaceCircuit: PushScreen(new (std::nothrow) C_circuit_select_screen, command); break;
    case kSingleRaceCar:
      // The car screen gets the address of a member, which stays valid while this screen lies
      // beneath it. The race manager still holds the old car until OnChildClosed copies the new
      // one.
      PushScreen(new (std::nothrow) C_car_maker_select_screen(&chosen_car, kAllCars), command);
      break;
    // Pushed with 0 in place of the command, so OnChildClosed takes neither branch and just checks
    // the start button again.
    case kSingleRaceOpponents: PushScreen(new (std::nothrow) C_opponent_select_screen, 0); break;
    case kSingleRaceMirror:
      if (race) race->mirror = GetControlBool(kSingleRaceMirror) ? 1 : 0;
      break;
    case kSingleRaceOptions: PushScreen(new (std::nothrow) C_race_options_screen, command); break;
    case kSingleRaceLaps:
      // Clamping happens on the signed value; casting first would turn a negative entry into a
      // huge lap count.
      if (race) race->laps = static_cast<uint32_t>(std::clamp(GetControlInt(kSingleRaceLaps), kMinLaps, kMaxLaps));
      break;
    case kSingleRaceStart:
      PushScreen(new (std::nothrow) C_single_race_start_screen, command);
      break;
    case kSingleRaceBack: Close(-1); break;
    default: break;
  }
  return 0;
}

int32_t C_single_race_screen::OnChildClosed(C_menu_screen*, int32_t child_value,
                                            int32_t child_result) {
  C_race_manager* race = CurrentRace();
  if (child_value == kSingleRaceCircuit) {
    ShowCircuit(picture);
  } else if (child_value == kSingleRaceCar && child_result == 1 && race) {
    race->player.car_id = chosen_car;
    // The player's car is stored before the opponents are created, so they are made with the new
    // choice in place.
    race->CreateOpponents(-1);
    const uint32_t n = race->GetOpponentCount();
    dbgPrintf("C_single_race_screen: car %u, %u opponent%s", static_cast<unsigned>(chosen_car),
              static_cast<unsigned>(n), n == 1 ? "" : "s");
    ShowCarName(chosen_car);
  }
  EnableStart();
  return 0;
}

void C_single_race_screen::OnTick(int32_t) {
  // Brings the camera back to this screen's view if something else has moved it. The test keeps
  // SetMenuCamera from being called on ticks where the view is already right.
  if (g_menu_camera_mode != kRacingSingleRace) SetMenuCamera(kRacingSingleRace);
}

// ---- the start of a single race ----

int32_t C_single_race_start_screen::BuildControls() {
  const C_race_manager* race = CurrentRace();
  if (!race) return 0;
  chosen_car = race->player.car_id;
  const S_circuit* circuit = race->GetCircuit();
  S_time_rows rows;
  rows.records = circuit ? &circuit->best_laps : nullptr;
  rows.limit = kStartScreenBestLaps;
  rows.label = RecordLabel;
  // Marks by name, so all of the player's laps in the list stand out, not just one record as on
  // the result screens.
  rows.player_name = &race->player.name;
  rows.empty = Empty::kHide;
  FillTimeRows(rows);

  const uint32_t opponents = race->GetOpponentCount();
  // The player takes row 0 and opponent i row i + 1, so 3 opponents need 4 rows, with places 1 to
  // 4. Cloning comes before filling, so the copies are taken from the bare template and not from
  // the player's row.
  CloneRows(opponents + 1, {kRaceFieldPlace, kRaceFieldName});
  SetControlInt(kRaceFieldPlace, 1);
  SetKeptText(kRaceFieldName, RacerLabel(race->player.name, race->player.car_id));
  for (uint32_t i = 0; i < opponents; ++i) {
    const C_racer* o = race->opponents[i];
    // An empty slot keeps its cloned row without a name, and the opponents after it do not move
    // up.
    if (!o) continue;
    const auto row = static_cast<int32_t>(i + 1);
    SetControlInt(kRaceFieldPlace + row, row + 1);
    SetKeptText(kRaceFieldName + row, RacerLabel(o->name, o->car_id));
  }
  ShowCircuit(picture);
  ShowCarName(chosen_car);
  SetControlTextId(kRaceStartDamage, race->car_damage ? kTextDamageShownOn : kTextDamageShownOff);
  dbgPrintf("C_single_race_start_screen: %zu best laps of \"%s\", %u racers",
            circuit ? std::min(circuit->best_laps.size(), kStartScreenBestLaps) : size_t{0},
            circuit ? circuit->name.c_str() : "no circuit", static_cast<unsigned>(opponents + 1));
  return 0;
}

int32_t C_single_race_start_screen::OnCommand(int32_t command) {
  // A start command ends the whole menu loop with its code, while back returns to the screen
  // beneath.
  if (const int32_t code = RaceStartCode(command)) {
    CloseAll(-1, code);
  } else if (command == kRaceStartBack) {
    Close(-1);
  }
  return 0;
}

// ---- the circuit ----

int32_t C_circuit_select_screen::BuildControls() {
  const C_race_manager* race = CurrentRace();
  // The cap keeps row ids inside the list range; a circuit beyond it would get an id that
  // IsListRow rejects.
  const size_t n = race ? std::min(race->circuits.size(), kMaxListRows) : 0;
  for (size_t i = 0; i < n; ++i) {
    const S_circuit& c = *race->circuits[i];
    const int32_t row = kRaceListFirstRow + static_cast<int32_t>(i);
    if (i > 0)
      CloneControl(row - 1, row, kRaceListWindow, kRaceListAccept, kRaceListCancel, 0);
    SetControlText(row, c.name.c_str());
    // Set for locked and open circuits alike, so a row does not depend on the state its source row
    // had when it was cloned. If the focus sits on a disabled row, OnOpen moves it afterwards.
    EnableControl(row, c.state != kRaceStateLocked);
  }
  picture = CircuitPicture(0);
  SetControlImage(kCircuitPicture, picture.c_str());
  return 0;
}

int32_t C_circuit_select_screen::OnFocusChanged(C_menu_control* now, C_menu_control*) {
  // Focus on a control outside the list keeps the last picture. Within it the offset is the
  // circuit index, so the fourth row shows "circuit3.bmp".
  if (!now || !IsListRow(now->id)) return 0;
  picture = CircuitPicture(now->id - kRaceListFirstRow);
  SetControlImage(kCircuitPicture, picture.c_str());
  return 0;
}

int32_t C_circuit_select_screen::OnCommand(int32_t command) {
  C_race_manager* race = CurrentRace();
  if (IsListRow(command)) {
    // The row offset is the circuit's index again, as in BuildControls. A row without a circuit is
    // ignored and the screen stays open.
    S_circuit* c = race ? race->GetCircuitByIndex(command - kRaceListFirstRow) : nullptr;
    if (!c) return 0;
    race->SelectCircuit(c);
    dbgPrintf("C_circuit_select_screen: circuit \"%s\" chosen", c->name.c_str());
    Close(-1);
  } else if (command == kRaceListAccept) {
    // Accept changes nothing in the race, since picking a row has already selected and closed.
    Close(-1);
  }
  return 0;
}

// ---- the opponents ----

int32_t C_opponent_select_screen::BuildControls() {
  const C_race_manager* race = CurrentRace();
  const S_circuit* circuit = race ? race->GetCircuit() : nullptr;
  // The slots hold 20 cars, whatever the circuit's table asks for.
  count = circuit ? std::min<uint32_t>(circuit->default_opponents, kMaxOpponents) : 0;
  for (uint32_t i = 1; i < count; ++i) {
    const int32_t row = kRaceListFirstRow + static_cast<int32_t>(i);
    CloneControl(row - 1, row, kRaceListWindow, kRaceListAccept, kRaceListCancel, 0);
  }
  // A car id of 0 marks an empty slot. Clearing first keeps cars of an earlier build from staying
  // in slots the race no longer fills.
  cars.fill(0);
  for (uint32_t i = 0; race && i < race->GetOpponentCount() && i < kMaxOpponents; ++i)
    if (race->opponents[i]) cars[i] = race->opponents[i]->car_id;
  for (uint32_t i = 0; i < kMaxOpponents; ++i)
    if (cars[i] != 0)
      SetControlText(kRaceListFirstRow + static_cast<int32_t>(i), g_game_tables.GetCarModel(cars[i]));
  return 0;
}

int32_t C_opponent_select_screen::OnCommand(int32_t command) {
  if (IsListRow(command)) {
    const auto slot = static_cast<uint32_t>(command - kRaceListFirstRow);
    // The template row exists even when count is 0, so a command from it must not open a car
    // choice for a slot that is not offered.
    if (slot >= count) return 0;
    // The choice lands in this screen's own array. The race keeps its opponents until accept, so
    // cancel can close without undoing anything.
    PushScreen(new (std::nothrow) C_car_maker_select_screen(&cars[slot], kAllCars), command);
  } else if (command == kRaceListAccept) {
    if (C_race_manager* race = CurrentRace()) {
      // The old opponents are deleted before the new cars are set, so the new field replaces the
      // old one and is not added to it.
      race->DeleteOpponents();
      race->SetOpponentCars(cars.data(), count);
      const uint32_t n = race->GetOpponentCount();
      dbgPrintf("C_opponent_select_screen: %u opponent%s", static_cast<unsigned>(n),
                n == 1 ? "" : "s");
    }
    Close(-1);
  } else if (command == kRaceListCancel) {
    Close(-1);
  }
  return 0;
}

int32_t C_opponent_select_screen::OnChildClosed(C_menu_screen*, int32_t child_value,
                                                int32_t child_result) {
  // Result 0 means no car was chosen, so the row keeps its text. The child value is the row's
  // control id, because the row command was passed on when the car screen was pushed.
  if (child_result == 0 || !IsListRow(child_value)) return 0;
  const auto slot = static_cast<uint32_t>(child_value - kRaceListFirstRow);
  if (slot < kMaxOpponents) SetControlText(child_value, g_game_tables.GetCarModel(cars[slot]));
  return 0;
}
