// The free-ride settings and the start of a free ride (placing the player and
// his car is a least form yet: the mission keeps its own).
#include "game/ui/freeride.h"

#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"

namespace {

// The actors the free-ride start creates.
constexpr char kFreeRidePlayerName[] = "Tavio";
constexpr char kFreeRideCarName[] = "ZadidoDoro";

}  // namespace

S_freeride_settings g_freeride_settings;

int32_t g_game_start_option = 0;

void SetFreeRideSettings(int32_t car, int32_t options, float traffic, float pedestrians,
                         float police) {
  g_freeride_settings.car = car;
  g_freeride_settings.option = static_cast<uint32_t>(options);
  g_freeride_settings.traffic_density = traffic;
  g_freeride_settings.pedestrian_density = pedestrians;
  g_freeride_settings.police_factor = police;
}
void SetGameStartOption(int32_t value) { g_game_start_option = value; }
void StartFreeRide() {}
void StartFreeRideCar() {
  if (g_game) {
    C_player* player = AsPlayer(g_game->FindActorByName(kFreeRidePlayerName));
    C_car* car = AsCar(g_game->FindActorByName(kFreeRideCarName));
    if (player && car) player->SitInCar(car, 0);
    g_game->SetNextMissionNumber(0);
    g_game->SetMissionNumber(0);
  }
  SetGameStartOption(0);
}
