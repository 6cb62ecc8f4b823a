// The free-ride screens: "freeride" sets the car, the map and the traffic,
// pedestrian and police levels; "freeridetrack" chooses one of the five
// maps; "freeridestart" chooses where on the map the ride starts. Starting
// ends the main menu loop with the map's code 28..32; how much is offered
// follows the profile's free-ride level.
#pragma once

#include <cstdint>

#include "game/ui/menu_screen.h"

// Control ids of "freeride".
enum : int32_t {
  kFreeRidePicture = 10,
  kFreeRideTraffic = 21,
  kFreeRidePedestrians = 22,
  kFreeRidePolice = 23,
  kFreeRideSwitch1 = 25,
  kFreeRideSwitch2 = 26,
  kFreeRideRoofless = 27,
  kFreeRideMap = 100,
  kFreeRideCar = 101,
  kFreeRideBack = 200,
  kFreeRideStart = 201,
};

// Control ids of "freeridetrack" (the maps, 401..405) and "freeridestart"
// (the start variants, 101..107).
enum : int32_t {
  kFreeRideMapBack = 100,
  kFreeRideStartBack = 100,
  kFreeRideStartFirst = 101,
  kFreeRideStartLast = 107,
};

// The loop codes of the maps.
enum : int32_t {
  kFreeRideFirstMap = 28,
  kFreeRideLastMap = 32,
};

// Option bits of the free-ride settings; 0x100 shows the cars without roofs.
enum : uint32_t {
  kFreeRideOption1 = 1,
  kFreeRideOption2 = 2,
  kFreeRideOptionRoofless = 0x100,
};

// The map's picture, or null for a code outside 28..32.
const char* FreeRideMapPicture(int32_t code);

class C_free_ride_screen : public C_menu_screen {
public:
  const char* GetName() override { return "freeride"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;

  int32_t map = kFreeRideFirstMap;
  uint32_t car = 23;

private:
  void ShowCar();
};

class C_free_ride_map_screen : public C_menu_screen {
public:
  const char* GetName() override { return "freeridetrack"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control* before) override;
};

class C_free_ride_start_screen : public C_menu_screen {
public:
  explicit C_free_ride_start_screen(int32_t chosen_map) : map(chosen_map) {}
  const char* GetName() override { return "freeridestart"; }
  int32_t OnOpen() override;
  int32_t OnCommand(int32_t command) override;

  int32_t map;
};
