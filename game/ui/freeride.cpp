// The free-ride settings and the start of a free ride: the player and the
// car he chose, made before the mission starts and placed at its start point.
#include "game/ui/freeride.h"

#include <cstdio>
#include <utility>

#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/frame_tree.h"
#include "game/framework/resource_cache.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// The actors the free-ride start creates.
constexpr char kFreeRidePlayerName[] = "Tavio";
constexpr char kFreeRideCarName[] = "ZadidoDoro";
constexpr char kFreeRidePlayerModel[] = "Tavio.y3d";
// Option bit of the free-ride screen: the car without its roof.
constexpr uint32_t kFreeRideRooflessBit = 0x100;

Y3D_frame* FreeRideNewModelFrame() {
  return g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : Y3DNewFrame(Y3DFRAME_MODEL);
}

void FreeRideLoadModel(Y3D_frame* frame, const char* file) {
  if (g_model_cache.Load(frame, file, 0, nullptr, nullptr) < 0)
    dbgPrintf("StartFreeRide: model \"%s\" did not load", file);
}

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
void StartFreeRide() {
  g_freeride_settings.active = 1;
  if (!g_game) return;
  C_actor* player = g_game->CreateActor(kActorPlayer);
  C_actor* car = g_game->CreateActor(kActorCar);
  Y3D_frame* player_frame = FreeRideNewModelFrame();
  Y3D_frame* car_frame = FreeRideNewModelFrame();
  if (!player || !car || !player_frame || !car_frame) {
    for (C_actor* a : {player, car})
      if (a) a->Release();
    for (Y3D_frame* f : {player_frame, car_frame})
      if (f) f->Release();
    return;
  }
  player_frame->SetName(kFreeRidePlayerName);
  car_frame->SetName(kFreeRideCarName);
  char car_file[64];
  if (g_game_tables.GetCarModelFile(static_cast<uint32_t>(g_freeride_settings.car), car_file,
                                    sizeof car_file, false))
    FreeRideLoadModel(car_frame, car_file);

  Y3D_scene* scene = g_game->GetScene();
  Y3D_frame* start = nullptr;
  if (scene) {
    char name[32];
    std::snprintf(name, sizeof name, "vorak_%d", static_cast<int>(g_game_start_option));
    start = scene->FindFrame(name, Y3DMASK_ANY);
    if (!start) start = scene->FindFrame("vorak_1", Y3DMASK_ANY);
  }
  bool in_scene = false;
  if (start) {
    const S_vector pos = start->GetWorldPos();
    const S_vector dir = start->GetWorldDir();
    for (Y3D_frame* f : {car_frame, player_frame}) {
      SetFramePos(f, pos);  // a locked position stays
      f->SetDir(dir, 0.0f);
      f->LinkTo(scene->GetPrimarySector());
    }
    for (Y3D_frame* f : {car_frame, player_frame}) {
      f->Update();
      scene->AddFrame(f);
    }
    in_scene = true;
  }
  dbgPrintf("StartFreeRide: the player and \"%s\" at %s", car_file,
            start ? start->GetName() : "their own places");

  if (car->SetFrame(car_frame)) {
    LinkFrameToActor(car_frame, car);
    if (g_freeride_settings.option & kFreeRideRooflessBit) SetFrameTreeVisible(car_frame, true);
  }
  FreeRideLoadModel(player_frame, kFreeRidePlayerModel);
  if (player->SetFrame(player_frame)) LinkFrameToActor(player_frame, player);
  // The scene holds the frames it was given; frames outside it go with
  // their actors (an actor that did not take its frame lets it go now).
  for (auto [actor, f] :
       {std::pair<C_actor*, Y3D_frame*>{car, car_frame}, {player, player_frame}}) {
    if (in_scene || actor->GetFrame() != f)
      f->Release();
    else
      actor->SetOwnsFrame(1);
  }
  g_game->AddActor(car, 0);
  g_game->AddActor(player, 0);
}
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
