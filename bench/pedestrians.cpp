// The per-frame cost of the city's pedestrians: a 33 ms frame of the
// population tick (every walking pedestrian's update) and of the selected
// population's spawn scheduling, with 10, 100 and 500 people walking a grid
// of pavements on one floor. Items are pedestrians: the cost per person
// should stay flat.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_floor.h"
#include "game/city/pedestrians.h"
#include "game/city/traffic_person.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"

namespace fs = std::filesystem;

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr float kHalf = 300.0f;  // a 600 m square floor
constexpr float kStep = 10.0f;   // pavement nodes every 10 m

// Pavements on a grid: every node linked to its east and north neighbours.
void BuildPavements(C_walk_graph& g) {
  g.Clear();
  const int n = static_cast<int>(2 * kHalf / kStep);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      g.AddNode(static_cast<float>(i) * kStep - kHalf, 0.0f, static_cast<float>(j) * kStep - kHalf,
                0x1);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const uint32_t k = static_cast<uint32_t>(i * (n + 1) + j);
      if (i < n) g.ToggleLink(k, k + static_cast<uint32_t>(n + 1));
      if (j < n) g.ToggleLink(k, k + 1);
    }
  g.SortByX();
}

// The game on a flat floor with the pavements, a camera over its middle and
// a figure's model file, "walker.y3d".
struct Town {
  fs::path dir;
  Y3D_camera* camera = nullptr;

  Town() {
    dir = StartBenchFloor("pedestrians", kHalf);
    Y3D_writer model("model");
    Y3D_text_node base = model.Root().Frame("joint", "base");
    base.Pos({0, 0.9f, 0});
    Y3D_text_node back = base.Frame("joint", "back1");
    back.User("AAA100");
    back.Frame("joint", "neck");
    std::ofstream(dir / "models" / "walker.y3d") << model.Text();
    BuildPavements(*g_game->GetWalkGraph());
    camera = PlaceBenchCamera(S_vector(0, 2, 0));
  }
};

Town& TheTown() {
  static Town town;
  return town;
}

// A 33 ms frame with n pedestrians walking.
void BM_PedestrianFrame(benchmark::State& state) {
  Town& town = TheTown();
  (void)town;
  const auto n = static_cast<int32_t>(state.range(0));
  GameSrand(1);
  auto* population = new C_traffic_person;
  population->params.models = {{"walker.y3d", n}};
  population->params.max_persons = n;
  population->params.near_distance = 0.0f;
  population->params.far_distance = kHalf;
  population->params.despawn_distance = 4.0f * kHalf;
  population->GameInit();
  population->selected = 1;
  g_game->GetMission()->active_actors.push_back(population);
  // The first pass and enough spawn attempts after it to fill the street.
  for (int tries = 0; tries < n * 20 && population->active_count < n; ++tries)
    population->Update(kPedestrianSpawnPeriodMs);
  for (auto _ : state) {
    population->Update(33);
    C_traffic_person::Tick(33);
  }
  state.counters["walking"] = static_cast<double>(population->active_count);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(population->active_count));
  g_game->GetMission()->active_actors.pop_back();
  FreePedestrians();
  population->GameDone();
  population->Release();
  ClearPedestrians();
}
BENCHMARK(BM_PedestrianFrame)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
