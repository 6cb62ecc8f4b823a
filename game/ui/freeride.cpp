// The free-ride settings and the start of a free ride: the player and the
// car he chose, made before the mission starts and placed at its start point.
#include "game/ui/freeride.h"

#include <cstdio>
#include <vector>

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
  struct S_start_actor {
    C_actor* actor;
    Y3D_frame* frame;
  };
  std::vector<S_start_actor> made;  // the car first
  // A car without a model would run its simulation on nothing (its body
  // turns to NaN): a chosen car the tables do not know, or whose model does
  // not load, is left out and the player starts on foot.
  char car_file[64] = "";
  const uint32_t car_id = static_cast<uint32_t>(g_freeride_settings.car);
  if (g_game_tables.GetCarModelFile(car_id, car_file, sizeof car_file, false)) {
    Y3D_frame* frame = FreeRideNewModelFrame();
    if (frame && g_model_cache.Load(frame, car_file, 0, nullptr, nullptr) >= 0) {
      frame->SetName(kFreeRideCarName);
      if (C_actor* car = g_game->CreateActor(kActorCar))
        made.push_back({car, frame});
      else
        frame->Release();
    } else if (frame) {
      frame->Release();
    }
  }
  if (made.empty())
    dbgPrintf("StartFreeRide: car %u has no model: the player starts on foot",
              static_cast<unsigned>(car_id));
  C_actor* player = g_game->CreateActor(kActorPlayer);
  Y3D_frame* player_frame = player ? FreeRideNewModelFrame() : nullptr;
  if (player && player_frame) {
    player_frame->SetName(kFreeRidePlayerName);
    made.push_back({player, player_frame});
  } else if (player) {
    player->Release();
  }

  Y3D_scene* scene = g_game->GetScene();
  Y3D_frame* start = nullptr;
  if (scene) {
    char name[32];
    std::snprintf(name, sizeof name, "vorak_%d", static_cast<int>(g_game_start_option));
    start = scene->FindFrame(name, Y3DMASK_ANY);
    if (!start) start = scene->FindFrame("vorak_1", Y3DMASK_ANY);
  }
  if (start) {
    const S_vector pos = start->GetWorldPos();
    const S_vector dir = start->GetWorldDir();
    for (const S_start_actor& m : made) {
      SetFramePos(m.frame, pos);  // a locked position stays
      m.frame->SetDir(dir, 0.0f);
      m.frame->LinkTo(scene->GetPrimarySector());
    }
    for (const S_start_actor& m : made) {
      m.frame->Update();
      scene->AddFrame(m.frame);
    }
  }
  dbgPrintf("StartFreeRide: the player%s at %s", made.size() > 1 ? " and his car" : "",
            start ? start->GetName() : "their own places");

  for (const S_start_actor& m : made) {
    if (m.actor->type == kActorPlayer) FreeRideLoadModel(m.frame, kFreeRidePlayerModel);
    if (m.actor->SetFrame(m.frame)) {
      LinkFrameToActor(m.frame, m.actor);
      if (m.actor->type == kActorCar && (g_freeride_settings.option & kFreeRideRooflessBit))
        SetFrameTreeVisible(m.frame, true);
    }
    // The scene holds the frames it was given; frames outside it go with
    // their actors (an actor that did not take its frame lets it go now).
    if (start || m.actor->GetFrame() != m.frame)
      m.frame->Release();
    else
      m.actor->SetOwnsFrame(1);
    g_game->AddActor(m.actor, 0);
  }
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
