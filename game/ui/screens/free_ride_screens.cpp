/*
 * Lets the player set up a free ride and ends the menu loop with the chosen map's code. The
 * settings screen pushes its child screens with the command id as their value, and that id comes
 * back in OnChildClosed to tell which child has closed. The map returns as the child's result,
 * while the car choice is given the address of the settings screen's own car field. The start
 * command stores the settings first; then either this screen or the start variant screen sets the
 * start option and closes the whole stack.
 */
#include "game/ui/screens/free_ride_screens.h"

#include <new>

#include "game/framework/car_index.h"
#include "game/framework/profile.h"
#include "game/racing/screens/car_choice_screens.h"
#include "game/ui/freeride.h"
#include "game/ui/menu/menu_control.h"
#include "platform/debug_print.h"

namespace {

struct S_free_ride_map {
  int32_t code;
  const char* picture;
  int32_t name_text;
  int32_t control;
  uint32_t level;  // the free-ride level from which the map is offered
};

// The controls do not follow the order of the codes (29 is control 404, 30 is control 402), so
// neither can be computed from the other and both lookups search this table.
constexpr S_free_ride_map kFreeRideMaps[] = {
    {28, "freeride0.bmp", 1050, 401, 0}, {29, "freeride1.bmp", 1051, 404, 2},
    {30, "freeride2.bmp", 1052, 402, 1}, {31, "freeride3.bmp", 1053, 405, 2},
    {32, "freeride4.bmp", 1054, 403, 1},
};

constexpr int32_t kFreeRideDefaultCar = 23;
constexpr int32_t kFreeRideNoCarText = 703;
// The country maps name their start variants 1..4 themselves.
constexpr int32_t kFreeRideCountryStartText = 4010;

const S_free_ride_map* FreeRideMapByCode(int32_t code) {
  for (const S_free_ride_map& m : kFreeRideMaps)
    if (m.code == code) return &m;
  return nullptr;
}

const S_free_ride_map* FreeRideMapByControl(int32_t control) {
  for (const S_free_ride_map& m : kFreeRideMaps)
    if (m.control == control) return &m;
  return nullptr;
}

}  // namespace

const char* FreeRideMapPicture(int32_t code) {
  const S_free_ride_map* m = FreeRideMapByCode(code);
  return m ? m->picture : nullptr;
}

// ---- settings ----

int32_t C_free_ride_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  const uint32_t level = g_profile.GetFreerideLevel();
  if (level == 0) EnableControl(kFreeRideRoofless, false);
  // Below level 3 the switches and the three levels stay visible but cannot be changed, and the
  // roofless switch is taken out altogether.
  if (level <= 2) {
    for (int32_t id : {kFreeRideSwitch1, kFreeRideSwitch2, kFreeRideTraffic, kFreeRidePedestrians,
                       kFreeRidePolice})
      EnableControl(id, false);
    RemoveControl(kFreeRideRoofless);
  }
  // Set whether or not the controls are enabled, because the start command reads all three back in
  // either case.
  for (int32_t id : {kFreeRideTraffic, kFreeRidePedestrians, kFreeRidePolice})
    SetControlFloat(id, 1.0f);
  car = kFreeRideDefaultCar;
  ShowCar();
  map = kFreeRideFirstMap;
  SetControlImage(kFreeRidePicture, FreeRideMapPicture(map));
  SetFocusExact(kFreeRideStart);
  return 0;
}

void C_free_ride_screen::ShowCar() {
  // Only the low 16 bits are the table index: 0x10017 shows the same model as 23. Index 0 and
  // indices past the table show the "no car" text instead.
  const uint32_t index = car & 0xFFFF;
  if (index != 0 && index < g_game_tables.CarCount())
    SetControlText(kFreeRideCar, g_game_tables.GetCarModel(index));
  else
    SetControlTextId(kFreeRideCar, kFreeRideNoCarText);
}

int32_t C_free_ride_screen::OnCommand(int32_t command) {
  switch (command) {
    case kFreeRideMap: PushScreen(new (std::nothrow) C_free_ride_map_screen, command); break;
    case kFreeRideCar:
      // The racing menus' car choice, filtered by the profile's unlocked cars.
      PushScreen(new (std::nothrow) C_car_maker_select_screen(&car, g_profile.GetCarUnlockMask()),
                 command);
      break;
    case kFreeRideBack: Close(-1); break;
    case kFreeRideStart: {
      uint32_t options = 0;
      if (GetControlBool(kFreeRideSwitch1)) options |= kFreeRideOption1;
      if (GetControlBool(kFreeRideSwitch2)) options |= kFreeRideOption2;
      if (GetControlBool(kFreeRideRoofless)) options |= kFreeRideOptionRoofless;
      // Must happen while this screen still has its controls; the start variant screen receives
      // only the map. Switch 1 together with roofless gives options 0x101.
      SetFreeRideSettings(static_cast<int32_t>(car), static_cast<int32_t>(options),
                          GetControlFloat(kFreeRideTraffic), GetControlFloat(kFreeRidePedestrians),
                          GetControlFloat(kFreeRidePolice));
      dbgPrintf("C_free_ride_screen: map %d, car %u, options 0x%x", static_cast<int>(map),
                static_cast<unsigned>(car), static_cast<unsigned>(options));
      // The first map offers no choice of start and takes option 1, the same value that the first
      // variant gives on the other maps.
      if (map == kFreeRideFirstMap) {
        SetGameStartOption(1);
        CloseAll(-1, map);
      } else {
        PushScreen(new (std::nothrow) C_free_ride_start_screen(map), command);
      }
      break;
    }
    default: break;
  }
  return 0;
}

int32_t C_free_ride_screen::OnChildClosed(C_menu_screen*, int32_t child_value,
                                          int32_t child_result) {
  // The child was left without a choice, so the map and car stay as they were.
  if (child_result == -1) return 0;
  if (child_value == kFreeRideMap) {
    map = child_result;
    if (const S_free_ride_map* m = FreeRideMapByCode(map)) {
      SetControlTextId(kFreeRideMap, m->name_text);
      SetControlImage(kFreeRidePicture, m->picture);
    }
    EnableControl(kFreeRideBack, true);
  } else if (child_value == kFreeRideCar) {
    ShowCar();
  }
  return 0;
}

// ---- the map ----

int32_t C_free_ride_map_screen::OnOpen() {
  SetControlImage(kFreeRidePicture, FreeRideMapPicture(kFreeRideFirstMap));
  const uint32_t level = g_profile.GetFreerideLevel();
  // Level 0 leaves only map 28 enabled, level 1 adds 30 and 32, and level 2 adds 29 and 31.
  for (const S_free_ride_map& m : kFreeRideMaps)
    if (level < m.level) EnableControl(m.control, false);
  return 0;
}

int32_t C_free_ride_map_screen::OnCommand(int32_t command) {
  if (const S_free_ride_map* m = FreeRideMapByControl(command)) {
    Close(m->code);
  } else if (command == kFreeRideMapBack) {
    Close(-1);
  }
  return 0;
}

// The picture follows the focus. On the back button, or with no focus, the last map's picture
// stays.
int32_t C_free_ride_map_screen::OnFocusChanged(C_menu_control* now, C_menu_control*) {
  if (!now) return 0;
  if (const S_free_ride_map* m = FreeRideMapByControl(now->id))
    SetControlImage(kFreeRidePicture, m->picture);
  return 0;
}

// ---- the start variant ----

int32_t C_free_ride_start_screen::OnOpen() {
  flags &= ~kScreenDrawParent;
  // Only these two maps replace the texts of controls 101 to 104, with 4010 to 4013; otherwise the
  // texts stay as loaded.
  if (map == 31 || map == 32)
    for (int32_t i = 0; i < 4; ++i)
      SetControlTextId(kFreeRideStartFirst + i, kFreeRideCountryStartText + i);
  return 0;
}

int32_t C_free_ride_start_screen::OnCommand(int32_t command) {
  if (command >= kFreeRideStartFirst && command <= kFreeRideStartLast) {
    // Controls 101 to 107 become start options 1 to 7.
    SetGameStartOption(command - 100);
    CloseAll(-1, map);
  } else if (command == kFreeRideStartBack) {
    // Closes this screen alone, so the settings screen below is there again with its choices kept.
    Close(-1);
  }
  return 0;
}
