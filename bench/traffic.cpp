// The per-frame cost of the city traffic: a frame of the traffic manager with
// 10, 100 and 500 cars on a grid of streets, each driven by its computer
// driver and routed on at the junctions (the manager's tick and its late
// update, which steps the cars).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_floor.h"
#include "bench/bench_streets.h"
#include "game/city/traffic_car.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"

namespace fs = std::filesystem;

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr float kHalf = 600.0f;  // a 1.2 km square floor
constexpr int kBlocks = 11;      // streets every 100 m, all on the floor
constexpr float kBlock = 100.0f;


// The game on a flat floor with the street grid, a camera over its middle
// and the test car's model file, "benchcar10.y3d".
struct Town {
  fs::path dir;
  Y3D_camera* camera = nullptr;

  Town() {
    dir = StartBenchFloor("traffic", kHalf);
    Y3D_writer model("model");
    fixtures::WriteCarParts(model.Root(), fixtures::MinimalCarParts());
    std::ofstream(dir / "models" / "benchcar10.y3d") << model.Text();
    InstallTyreTable({});
    BuildBenchStreets(*g_game->GetRoadGraph(), kHalf, kBlocks, kBlock);
    camera = PlaceBenchCamera(S_vector(0, 20, 0));
  }
};

Town& TheTown() {
  static Town town;
  return town;
}

// A 33 ms frame of the traffic with n cars on the streets. Items are cars:
// the cost per car should stay flat.
void BM_TrafficFrame(benchmark::State& state) {
  Town& town = TheTown();
  (void)town;
  const auto n = static_cast<int32_t>(state.range(0));
  GameSrand(1);
  auto* traffic = new C_traffic_car;
  traffic->params.max_cars = n;
  traffic->params.spawn_distance_low = 20.0f;
  traffic->params.spawn_distance_high = 550.0f;
  traffic->params.recycle_distance = 2000.0f;
  S_traffic_car_kind kind;
  std::snprintf(kind.name, sizeof(kind.name), "benchcar");
  kind.weight = 1.0f;
  traffic->params.kinds = {kind};
  traffic->GameInit();
  for (auto& pool : traffic->pools)
    for (auto& slot : pool)
      if (slot->car) slot->car->setup.fuel_setting = 50.0f;
  std::vector<C_actor*>& listed = g_game->GetMission()->active_actors;
  listed.push_back(traffic);
  for (int tries = 0; tries < n * 20 && traffic->active_count < n; ++tries) traffic->SpawnCar();
  g_traffic_spawn_off = 1;
  for (auto _ : state) {
    traffic->Update(33);
    traffic->UpdateLate(33);
  }
  state.counters["cars"] = static_cast<double>(traffic->active_count);
  state.counters["placed"] = static_cast<double>(traffic->counts.spawned);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(traffic->active_count));
  listed.pop_back();
  traffic->GameDone();
  traffic->Release();
  g_traffic_spawn_off = 0;
}
BENCHMARK(BM_TrafficFrame)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
