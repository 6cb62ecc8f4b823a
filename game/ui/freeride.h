// Free-ride settings, the game-start option and the free-ride start.
#pragma once

#include <cstdint>

struct S_freeride_settings {
  int32_t car = 0;
  uint32_t option = 0;  // option bits of the free-ride screen (game/ui/screens/free_ride_screens.h)
  float traffic_density = 1.0f;
  float pedestrian_density = 1.0f;
  float police_factor = 1.0f;
  uint8_t active = 0;  // set while a free ride is being started
};

extern S_freeride_settings g_freeride_settings;
// The free-ride start option; not 0 while a free ride is being started.
extern int32_t g_game_start_option;

void SetFreeRideSettings(int32_t car, int32_t options, float traffic, float pedestrians,
                         float police);
void SetGameStartOption(int32_t value);
// Places the player and his car for a free ride, before the mission starts.
void StartFreeRide();
// Seats the player in his car, after the mission started.
void StartFreeRideCar();
