// The city cache (cache.bin) read over a small fixed scene with a model in
// the archive, then shown and hidden as a camera moves, objects knocked over
// and the view reset.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

namespace {

// Runs the input as the cache.bin of a small mission whose other files never change. Once the
// mission is loaded, and only if the cache is enabled and the scene has a camera, the camera is
// put at six points in turn. The cache is ticked twice at each point and then asked to drop one
// instance from every sector that still holds some, so later points work on what the earlier ones
// left. The mission is closed whether or not the walk took place.
const char kCityCacheScene[] =
    "y3d 1 scene\n"
    "sector \"Hall\" { box -500 -50 -500 500 50 500 }\n"
    "dummy \"block\" { pos 0 0 0 }\n"
    "dummy \"wcol_a\" { pos 1 0 0 }\n"
    "camera \"eye\" { pos 0 2 0 }\n"
    "activecamera \"eye\"\n";
const char kModel[] =
    "y3d 1 model\nmaterial \"m\" { color 1 1 1 }\n"
    "visual \"body\" { mesh { lod { vertex -2 0 -2 0 1 0 0 0; vertex 2 0 -2 0 1 0 1 0; "
    "vertex 0 3 2 0 1 0 0 1; group \"m\" { face 0 1 2 } } } }\n";

// Callers pass sizeof minus one, which keeps the literal's terminating zero out of the mounted
// file.
std::vector<uint8_t> Text(const char* text, size_t n) {
  return std::vector<uint8_t>(text, text + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  // A static initializer runs once per process, so repeated calls do not add the folder again.
  static const bool dirs = [] {
    g_model_cache.AddDir("models\\");
    return true;
  }();
  (void)dirs;
  fuzz::MountFiles({{"missions\\m\\scene.y3d", Text(kCityCacheScene, sizeof kCityCacheScene - 1)},
                    {"missions\\m\\scene2.bin", {}},
                    {"models\\lamp.y3d", Text(kModel, sizeof kModel - 1)},
                    {"models\\0rek17.y3d", Text(kModel, sizeof kModel - 1)},
                    {"missions\\m\\cache.bin", std::vector<uint8_t>(data, data + size)}});
  g_game->LoadMission("m", 0, 0);
  C_city_cache& cache = g_game->city_cache;
  Y3D_scene* scene = g_game->GetScene();
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  if (cache.IsEnabled() && camera) {
    // Pairs are x and z, with the height fixed at 2. The fifth point, x = -1000, lies outside
    // Hall's box (-500 to 500), and the last returns to the start.
    const float steps[][2] = {{0, 0}, {0, 150}, {300, 0}, {5, 5}, {-1000, 40}, {0, 0}};
    for (const auto& at : steps) {
      SetFramePos(camera, S_vector(at[0], 2, at[1]));
      camera->Update();
      cache.Tick(16);
      cache.Tick(120);
      for (S_cache_sector& s : cache.sectors)
        if (!s.instances.empty()) cache.RemoveInstance(&s.instances.front());
    }
    cache.ResetView();
    cache.Tick(1);
  }
  g_game->CloseMission();
  return 0;
}
