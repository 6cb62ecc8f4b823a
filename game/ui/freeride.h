// Free-ride settings, the game-start option and the free-ride start.
#pragma once

#include <cstdint>

struct S_freeride_settings {
  int32_t car = 0;
  int32_t start_point = 0;
  uint32_t option = 0;
  float traffic_density = 1.0f;
  float pedestrian_density = 1.0f;
  float police_factor = 1.0f;
};

extern S_freeride_settings g_freeride_settings;
// The free-ride start option; not 0 while a free ride is being started.
extern int32_t g_game_start_option;

void SetFreeRideSettings(int32_t word1, int32_t word2, float value1, float value2, float value3);
void SetGameStartOption(int32_t value);
// Places the player and his car for a free ride, before the mission starts.
void StartFreeRide();
// Seats the player in his car, after the mission started.
void StartFreeRideCar();
