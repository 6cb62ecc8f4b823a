// One frame of the 3D scene: what the camera sees gathered (BuildSceneView,
// no display needed) and drawn by the OpenGL renderer in a real window and
// presented, so that Mesa's software renderer rasterises it within the
// frame. The scenes: the sample free ride from its camera, and 5,000 crates
// in a grid seen from above at an angle. Without a display (DISPLAY; run it
// under Xvfb) the drawn frames are skipped. Pictures are not read here: the
// textured materials draw as their colours.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "platform/ygraph.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 1024, kHeight = 768;

// 5,000 crates of 1 m, 100 to a row 2 m apart, under a sun, seen from above the corner.
Y3D_scene* CrateScene() {
  Y3D_writer w("scene");
  w.Root().Block("material", {"wood"}).Set("color", {0.7f, 0.5f, 0.3f});
  w.Root().Block("material", {"ground"}).Set("color", {0.4f, 0.4f, 0.42f});
  w.Root().Set("ambient", {0.4f}).Set("backcolor", {0.6f, 0.7f, 0.9f});
  auto camera = w.Root().Frame("camera", "camera");
  camera.Pos({-20, 40, -20});
  camera.Set("range", {0.1f, 400.0f}).Set("fov", {1.2f});
  w.Root().Set("activecamera", {"camera"});
  auto sector = w.Root().Frame("sector", "yard");
  sector.Box({-50, -10, -50}, {250, 50, 250});
  sector.Frame("visual", "ground").BoxMesh({-50, -0.5f, -50}, {250, 0, 250}, "ground");
  sector.Frame("light", "sun")
      .Set("lighttype", {3})
      .Set("color", {1, 0.95f, 0.85f})
      .Set("power", {1})
      .Set("dir", {-0.3f, -1, 0.4f});
  for (int i = 0; i < 5000; ++i)
    sector.Frame("visual", ("crate_" + std::to_string(i)).c_str())
        .Pos({float(i % 100) * 2.0f, 0, float(i / 100) * 2.0f})
        .BoxMesh({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, "wood", 0, 0xFFB0B0B0u, 0xFFFFFFFFu);
  auto* scene = static_cast<Y3D_scene*>(Y3DGetDriver()->CreateFrame(Y3DFRAME_SCENE));
  std::string error;
  if (Y3D_FAILED(Y3DBuildScene(scene, w.Doc(), 0, nullptr, nullptr, &error))) {
    scene->Release();
    return nullptr;
  }
  if (Y3D_camera* c = scene->GetCamera()) c->SetDir(S_vector(120, -40, 120), 0);
  scene->Update();
  return scene;
}

// Houses of 6 m in rows of ten, 8 m apart, one row behind the other, seen
// from the street before the first row: the first rows hide the rest.
Y3D_scene* HouseScene(int houses) {
  Y3D_writer w("scene");
  w.Root().Block("material", {"plaster"}).Set("color", {0.9f, 0.85f, 0.7f});
  w.Root().Set("ambient", {0.4f}).Set("backcolor", {0.6f, 0.7f, 0.9f});
  auto camera = w.Root().Frame("camera", "camera");
  camera.Pos({36, 1.7f, -10});
  camera.Set("range", {0.1f, 600.0f}).Set("fov", {1.2f});
  w.Root().Set("activecamera", {"camera"});
  auto sector = w.Root().Frame("sector", "town");
  sector.Box({-10, -10, -20}, {90, 50, 420});
  for (int i = 0; i < houses; ++i)
    sector.Frame("visual", ("house_" + std::to_string(i)).c_str())
        .Pos({float(i % 10) * 8.0f, 0, float(i / 10) * 8.0f})
        .BoxMesh({-3, 0, -3}, {3, 6, 3}, "plaster");
  auto* scene = static_cast<Y3D_scene*>(Y3DGetDriver()->CreateFrame(Y3DFRAME_SCENE));
  std::string error;
  if (Y3D_FAILED(Y3DBuildScene(scene, w.Doc(), 0, nullptr, nullptr, &error))) {
    scene->Release();
    return nullptr;
  }
  if (Y3D_camera* c = scene->GetCamera()) c->SetDir(S_vector(0, 0, 1), 0);
  scene->Update();
  return scene;
}

// The sample data set made by the build's make_sample_data, the free ride
// loaded from its archives.
struct FreeRide {
  bench::SampleDataSet data{"render", false};
  bool ok = false;

  FreeRide() {
    ok = data.ok && g_game->LoadMission("freeride", 0, 0) == 0 && g_game->GetScene();
    // As the window shows it once the mission has run a frame: the camera
    // turned about on its mount, toward the station.
    if (ok && g_game->GetScene()->GetCamera()) {
      SetFrameRot(g_game->GetScene()->GetCamera(), S_quat{0, 0, 1, 0});
      g_game->GetScene()->Update();
    }
  }
};

void Gather(benchmark::State& state, Y3D_scene* scene) {
  bench::GatherView(state, *scene, kWidth, kHeight);
}

void Draw(benchmark::State& state, Y3D_scene* scene) {
  static bench::Window window(kWidth, kHeight);
  if (!window.open) {
    state.SkipWithError("no window (run with DISPLAY set, e.g. under Xvfb)");
    return;
  }
  scene->Update();
  for (auto _ : state) {
    GetSceneRenderer()->DrawScene(*scene);
    window.window->Present();
  }
  const auto* renderer = static_cast<const GlSceneRenderer*>(GetSceneRenderer());
  state.counters["draw_calls"] = renderer->Stats().draw_calls;
  state.counters["triangles"] = renderer->Stats().triangles;
}

Y3D_scene* Crates() {
  static Y3D_scene* scene = CrateScene();
  return scene;
}

FreeRide& Ride() {
  static FreeRide ride;
  return ride;
}

void BM_GatherCrates5000(benchmark::State& state) {
  if (!Crates()) return state.SkipWithError("the crate scene did not build");
  Gather(state, Crates());
}
BENCHMARK(BM_GatherCrates5000)->Unit(benchmark::kMillisecond);

void BM_DrawCrates5000(benchmark::State& state) {
  if (!Crates()) return state.SkipWithError("the crate scene did not build");
  Draw(state, Crates());
}
BENCHMARK(BM_DrawCrates5000)->Unit(benchmark::kMillisecond);

// Gathered with the occlusion (second argument 1) and without (0): items
// are houses.
void BM_GatherHouses(benchmark::State& state) {
  static std::map<int64_t, Y3D_scene*> scenes;
  Y3D_scene*& scene = scenes[state.range(0)];
  if (!scene) scene = HouseScene(static_cast<int>(state.range(0)));
  if (!scene) return state.SkipWithError("the house scene did not build");
  state.SetLabel(state.range(1) ? "occlusion" : "no occlusion");
  bench::GatherView(state, *scene, kWidth, kHeight, true, state.range(1) != 0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GatherHouses)->ArgsProduct({{10, 100, 500}, {1, 0}})->Unit(benchmark::kMicrosecond);

void BM_GatherFreeRide(benchmark::State& state) {
  if (!Ride().ok) return state.SkipWithError("the free ride did not load");
  Gather(state, g_game->GetScene());
}
BENCHMARK(BM_GatherFreeRide)->Unit(benchmark::kMillisecond);

void BM_DrawFreeRide(benchmark::State& state) {
  if (!Ride().ok) return state.SkipWithError("the free ride did not load");
  Draw(state, g_game->GetScene());
}
BENCHMARK(BM_DrawFreeRide)->Unit(benchmark::kMillisecond);

}  // namespace
