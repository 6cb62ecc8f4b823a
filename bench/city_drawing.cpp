// The free ride's city (the sample data set, made by the build's
// make_sample_data): loading the mission, and one frame of its drawing from
// places in the streets. Gathering (BuildSceneView) needs no display; drawing
// with the OpenGL renderer in a real window and presenting it needs DISPLAY
// (run under Xvfb) and is skipped without. The counters say how much the
// camera's view, the sector culling and the occlusion left out; the second
// argument says what culls (2 all, 1 the frustum and sectors without the
// occlusion, 0 nothing), so each place's rows show what each saves. The
// frames are drawn with the depth linear in the distance (the W buffer), as
// the settings' defaults draw the free ride.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/framework/setup_record.h"
#include "game/shell/game_startup.h"
#include "game/world/game.h"
#include "bench/bench_sample_data.h"
#include "bench/bench_window.h"
#include "platform/gl_scene_renderer.h"
#include "platform/scene_view.h"
#include "platform/sdl_window.h"
#include "platform/settings_store.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 1280, kHeight = 1024;

bench::SampleDataSet& Data() {
  static bench::SampleDataSet data("city", true);
  return data;
}

// The free ride loaded once for the drawing benchmarks, after the window
// opened (the drawing ones come first).
bool CityLoaded() {
  static const bool loaded =
      Data().ok && g_game->LoadMission("freeride", 0, 0) == 0 && g_game->GetScene();
  return loaded;
}

// Places a camera: in the street south of the square looking east along it,
// at a crossing far out looking north, and above the square looking over
// the whole district.
struct S_view_place {
  const char* name;
  S_vector pos, look;
};
const S_view_place kPlaces[] = {
    {"street", {-100, 1.7f, -130}, {1, 0, 0}},
    {"crossing", {317, 1.7f, -340}, {0, 0, 1}},
    {"above", {0, 120, -300}, {0, -0.5f, 1}},
};

Y3D_scene* PlaceCamera(int place) {
  Y3D_scene* scene = g_game->GetScene();
  Y3D_camera* camera = scene->GetCamera();
  if (!camera) return nullptr;
  SetFramePos(camera, kPlaces[place].pos);
  camera->SetDir(kPlaces[place].look, 0);
  scene->Update();
  return scene;
}

std::string Label(const benchmark::State& state) {
  const char* culls[] = {", no culling", ", no occlusion", ""};
  return std::string(kPlaces[state.range(0)].name) + culls[state.range(1)];
}

void BM_DrawCityFrame(benchmark::State& state) {
  static bench::Window window(kWidth, kHeight);
  if (!window.open) return state.SkipWithError("no window (run with DISPLAY set, e.g. under Xvfb)");
  if (!CityLoaded()) return state.SkipWithError("the free ride did not load");
  Y3D_scene* scene = PlaceCamera(static_cast<int>(state.range(0)));
  if (!scene) return state.SkipWithError("the free ride has no camera");
  const bool culling = state.range(1) != 0, occlusion = state.range(1) == 2;
  state.SetLabel(Label(state));
  if (g_y3d_driver) g_y3d_driver->SetState(y3d_state::kWBuffer, 1);
  auto* renderer = static_cast<GlSceneRenderer*>(GetSceneRenderer());
  renderer->SetCulling(culling);
  renderer->SetOcclusion(occlusion);
  for (auto _ : state) {
    renderer->DrawScene(*scene);
    window.window->Present();
  }
  renderer->SetCulling(true);
  renderer->SetOcclusion(true);
  state.counters["draw_calls"] = renderer->Stats().draw_calls;
  state.counters["triangles"] = renderer->Stats().triangles;
}
BENCHMARK(BM_DrawCityFrame)->ArgsProduct({{0, 1, 2}, {2, 1, 0}})->Unit(benchmark::kMillisecond);

void BM_GatherCityFrame(benchmark::State& state) {
  if (!CityLoaded()) return state.SkipWithError("the free ride did not load");
  Y3D_scene* scene = PlaceCamera(static_cast<int>(state.range(0)));
  if (!scene) return state.SkipWithError("the free ride has no camera");
  state.SetLabel(Label(state));
  bench::GatherView(state, *scene, kWidth, kHeight, state.range(1) != 0, state.range(1) == 2);
}
BENCHMARK(BM_GatherCityFrame)->ArgsProduct({{0, 1, 2}, {2, 1, 0}})->Unit(benchmark::kMillisecond);

// Last: it closes the mission the frames were drawn in, and loads it anew.
void BM_LoadCity(benchmark::State& state) {
  if (!Data().ok) return state.SkipWithError("the sample data set was not made");
  for (auto _ : state) {
    const bool loaded = g_game->LoadMission("freeride", 0, 0) == 0;
    if (!loaded) return state.SkipWithError("the free ride did not load");
    state.PauseTiming();
    g_game->CloseMission();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadCity)->Unit(benchmark::kMillisecond);

}  // namespace
