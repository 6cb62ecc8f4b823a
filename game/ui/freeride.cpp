// Least form until the free-ride screens are built: the settings are stored.
#include "game/ui/freeride.h"

S_freeride_settings g_freeride_settings;

int32_t g_game_start_option = 0;

void SetFreeRideSettings(int32_t word1, int32_t word2, float value1, float value2, float value3) {
  g_freeride_settings.car = word1;
  g_freeride_settings.start_point = word2;
  g_freeride_settings.traffic_density = value1;
  g_freeride_settings.pedestrian_density = value2;
  g_freeride_settings.police_factor = value3;
}
void SetGameStartOption(int32_t value) { g_game_start_option = value; }
void StartFreeRide() {}
void StartFreeRideCar() {}
