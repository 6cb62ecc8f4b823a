/*
 * Narrows a car choice from maker group to model to variant and hands the car id back through
 * pointers. Each step gives its child the address of its own chosen_car. When the child closes
 * with 1 the step copies that car into its own slot and closes with 1 too, so one pick unwinds the
 * whole stack, while -1 only uncovers the screen beneath. BuildControls numbers the rows from
 * kCarChoiceFirstRow and OnCommand turns a row id back into a group, car or variant, so the two
 * must agree on the numbering.
 */
#include "game/racing/screens/car_choice_screens.h"

#include <algorithm>
#include <new>

#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/racing/race_manager.h"
#include "game/ui/menu/menu_control.h"
#include "platform/debug_print.h"

namespace {

// Czech, roughly "tell someone to finish the car groups": shown in the disabled first row when the
// table lists no car for the group.
constexpr char kNoGroupCars[] = "Řekněte někomu ať dodělá skupiny aut.";
constexpr char kNoCarInfo[] = "CHYBA";
// Variants a car record can name.
constexpr uint32_t kMaxVariants = car_info_field::kVariantValueCount;
// 149 - 100 + 1 = 50 rows.
constexpr uint32_t kMaxRows = kCarChoiceLastRow - kCarChoiceFirstRow + 1;

bool IsRow(int32_t id) { return id >= kCarChoiceFirstRow && id <= kCarChoiceLastRow; }

// Outside a championship the mask has every bit set, so callers need no separate case for free
// choice.
uint32_t ClassMask() {
  const C_race_manager* race = CurrentRace();
  if (race && race->kind == kRaceKindChampionship && race->championship)
    return race->championship->car_class_mask;
  return 0xFFFFFFFFu;
}

bool Offered(uint32_t car, uint32_t own_unlock_mask) {
  return CarUnlocked(car, own_unlock_mask) && CarInClass(car) && CarAvailable(car);
}

}  // namespace

bool CarUnlocked(uint32_t car_id, uint32_t own_unlock_mask) {
  const uint32_t mask = CurrentRace() ? g_profile.GetCarUnlockMask() : own_unlock_mask;
  return g_game_tables.TestCarFlagsA(car_id, mask);
}

bool CarInClass(uint32_t car_id) { return g_game_tables.TestCarFlagsB(car_id, ClassMask()); }

bool CarAvailable(uint32_t car_id) {
  return g_game_tables.TestCarFlagsC(car_id, g_profile.GetCarMask() | kCarChoiceAvailable);
}

// ---- the maker ----

// ---- the steps that pass the car on ----

int32_t C_car_choice_step::OnChildClosed(C_menu_screen*, int32_t child_value,
                                         int32_t child_result) {
  // Rows are pushed with their own command, which comes back as child_value. Any other child or
  // result leaves this step open.
  if (child_result != 1 || !IsRow(child_value)) return 0;
  // The slot is filled before closing, so the screen beneath finds the car when it reacts to the
  // 1.
  if (result_slot) *result_slot = chosen_car;
  Close(1);
  return 0;
}

void C_car_choice_step::PushModels(uint32_t group, int32_t command) {
  // The child writes through &chosen_car, so this screen has to outlive it.
  PushScreen(new (std::nothrow) C_car_model_select_screen(group, &chosen_car), command);
}

int32_t C_car_maker_select_screen::BuildControls() {
  chosen_car = kNoCar;
  std::vector<uint32_t> cars;
  uint32_t offered = 0;
  for (uint32_t g = 0; g < kCarGroupCount; ++g) {
    g_game_tables.ListCars(g, cars);
    // A group is enabled when at least one car passes all three tests; an empty group gives false
    // and is disabled. Rows are fixed here: group 7 is row 107 whether or not others are offered.
    const bool any = std::any_of(cars.begin(), cars.end(),
                                 [&](uint32_t car) { return Offered(car, unlock_mask); });
    EnableControl(kCarChoiceFirstRow + static_cast<int32_t>(g), any);
    if (any) ++offered;
  }
  dbgPrintf("C_car_maker_select_screen: %u of %u maker groups offered", offered, kCarGroupCount);
  return 0;
}

int32_t C_car_maker_select_screen::OnCommand(int32_t command) {
  if (IsRow(command)) {
    PushModels(static_cast<uint32_t>(command - kCarChoiceFirstRow), command);
  } else if (command == kCarChoiceBack) {
    Close(-1);
  }
  return 0;
}

// ---- the championship's maker ----

int32_t C_champ_car_maker_select_screen::BuildControls() {
  chosen_car = kNoCar;
  std::vector<uint32_t> cars;
  int32_t row = kCarChoiceFirstRow;
  for (uint32_t g = 0; g < kCarGroupCount; ++g) {
    g_game_tables.ListCars(g, cars);
    // Only the class decides whether a group is listed; a locked car still counts and appears as a
    // disabled row on the model screen. An empty group is skipped as well.
    if (std::none_of(cars.begin(), cars.end(), [](uint32_t car) { return CarInClass(car); }))
      continue;
    if (row > kCarChoiceFirstRow)
      CloneControl(row - 1, row, kCarChoiceWindow, kCarChoiceBack, kCarChoiceCancel, 0);
    // Rows are packed, so the row number no longer tells the group and the text id carries it. If
    // only groups 3 and 7 fit, rows 100 and 101 get texts 583 and 587.
    SetControlTextId(row, kCarGroupFirstText + static_cast<int32_t>(g));
    ++row;
  }
  // Without a group of the class the template row offers nothing.
  if (row == kCarChoiceFirstRow) EnableControl(kCarChoiceFirstRow, false);
  const int32_t groups = row - kCarChoiceFirstRow;
  dbgPrintf("C_champ_car_maker_select_screen: %d maker group%s of the class", groups,
            groups == 1 ? "" : "s");
  return 0;
}

int32_t C_champ_car_maker_select_screen::OnCommand(int32_t command) {
  if (IsRow(command)) {
    // Reverses the text id set in BuildControls: row 101 with text 587 gives group 7. The range
    // check rejects a row whose text is not a group name.
    const int32_t group = GetControlTextId(command) - kCarGroupFirstText;
    if (group < 0 || group >= static_cast<int32_t>(kCarGroupCount)) return 0;
    PushModels(static_cast<uint32_t>(group), command);
  } else if (command == kCarChoiceBack) {
    Close(-1);
  }
  return 0;
}

// ---- the model ----

const uint32_t* C_car_model_select_screen::RowCar(int32_t id) const {
  // The pointer refers into cars and holds only until the list changes.
  if (!IsRow(id)) return nullptr;
  const auto k = static_cast<size_t>(id - kCarChoiceFirstRow);
  return k < cars.size() ? &cars[k] : nullptr;
}

int32_t C_car_model_select_screen::BuildControls() {
  // The flag pairs one load with one free, so building the screen again does not load a second
  // time.
  if (!car_info_taken_) {
    g_game_tables.LoadCarInfo();
    car_info_taken_ = true;
  }
  g_game_tables.ListCars(group, cars);
  if (cars.empty()) {
    EnableControl(kCarChoiceFirstRow, false);
    SetControlText(kCarChoiceFirstRow, kNoGroupCars);
    return 0;
  }
  const C_race_manager* race = CurrentRace();
  // In a championship, cars of another class vanish from the list, while locked ones stay as
  // disabled rows.
  if (race && race->kind == kRaceKindChampionship)
    std::erase_if(cars, [](uint32_t car) { return !CarInClass(car); });
  // A 51st car would get id 150, which IsRow rejects, so the list is cut to fit.
  if (cars.size() > kMaxRows) cars.resize(kMaxRows);
  for (size_t k = 0; k < cars.size(); ++k) {
    const int32_t row = kCarChoiceFirstRow + static_cast<int32_t>(k);
    if (k > 0) CloneControl(row - 1, row, kCarChoiceWindow, kCarChoiceBack, kCarChoiceCancel, 0);
    SetControlText(row, g_game_tables.GetCarModel(cars[k]));
    EnableControl(row, Offered(cars[k], g_profile.GetCarUnlockMask()));
  }
  // The picture follows the focused row (the first focus comes right after).
  return 0;
}

int32_t C_car_model_select_screen::OnClose() {
  // Runs on closing and again from the destructor; clearing the flag turns the second call into a
  // no-op.
  if (car_info_taken_) {
    g_game_tables.FreeCarInfo();
    car_info_taken_ = false;
  }
  return 0;
}

int32_t C_car_model_select_screen::OnFocusChanged(C_menu_control* now, C_menu_control*) {
  // Focus on nothing, or on a control that is not a car row, keeps the last car's details on show.
  const uint32_t* car = now ? RowCar(now->id) : nullptr;
  if (!car) return 0;
  SetControlText(kCarChoiceName, g_game_tables.GetCarModel(*car));
  if (const S_car_info* info = g_game_tables.GetCarInfo(*car))
    SetControlTextId(kCarChoiceDescription, static_cast<int32_t>(info->DescriptionText()));
  else
    SetControlText(kCarChoiceDescription, kNoCarInfo);
  // Held in a member so that the characters handed to the control outlive this call.
  picture = CarPicture(*car);
  SetControlImage(kCarChoicePicture, picture.c_str());
  return 0;
}

int32_t C_car_model_select_screen::OnCommand(int32_t command) {
  if (command == kCarChoiceBack || command == kCarChoiceCancel) {
    Close(-1);
    return 0;
  }
  const uint32_t* car = RowCar(command);
  if (!car) return 0;
  // A link below 1 means there is nothing more to choose, so the car goes straight to the slot.
  // Otherwise the variant screen writes chosen_car, and the inherited OnChildClosed passes it on.
  if (g_game_tables.GetCarInfoLink(*car) < 1) {
    if (result_slot) *result_slot = *car;
    dbgPrintf("C_car_model_select_screen: car %u chosen", static_cast<unsigned>(*car));
    Close(1);
  } else {
    PushScreen(new (std::nothrow) C_car_variant_select_screen(*car, &chosen_car), command);
  }
  return 0;
}

// ---- the variant ----

int32_t C_car_variant_select_screen::BuildControls() {
  // The link counts the variants beyond the first: a link of 2 gives 3 rows, unless kMaxVariants
  // is lower.
  variants = std::min(g_game_tables.GetCarInfoLink(car_id) + 1, kMaxVariants);
  for (uint32_t i = 0; i < variants; ++i) {
    const int32_t row = kCarChoiceFirstRow + static_cast<int32_t>(i);
    if (i > 0)
      CloneControl(row - 1, row, kCarChoiceWindow, kCarChoiceVariantNote, kCarChoiceCancel, 0);
    SetControlTextId(row, static_cast<int32_t>(g_game_tables.GetCarInfoValue(car_id, i)));
  }
  return 0;
}

int32_t C_car_variant_select_screen::OnCommand(int32_t command) {
  if (IsRow(command) && static_cast<uint32_t>(command - kCarChoiceFirstRow) < variants) {
    // The low 16 bits are the model; masking drops any variant already in car_id before the row's
    // index goes in. Row 102 yields variant 2.
    const uint32_t chosen =
        MakeCarId(car_id & 0xFFFF, static_cast<uint32_t>(command - kCarChoiceFirstRow));
    if (result_slot) *result_slot = chosen;
    dbgPrintf("C_car_variant_select_screen: car %u, variant %d chosen",
              static_cast<unsigned>(car_id & 0xFFFF), command - kCarChoiceFirstRow);
    Close(1);
  } else if (command == kCarChoiceBack) {
    // Back restores the id this screen was opened with, whereas cancel leaves the slot alone. Both
    // close with -1, so the model screen does not pass the car on.
    if (result_slot) *result_slot = car_id;
    Close(-1);
  } else if (command == kCarChoiceCancel) {
    Close(-1);
  }
  return 0;
}
