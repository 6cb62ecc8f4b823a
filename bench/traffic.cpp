// The per-frame cost of the city traffic: a frame of the traffic manager with
// 10, 100 and 500 cars on a grid of streets, each driven by its computer
// driver and routed on at the junctions (the manager's tick and its late
// update, which steps the cars).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_floor.h"
#include "game/city/traffic_car.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"

namespace fs = std::filesystem;

namespace {

constexpr float kHalf = 600.0f;  // a 1.2 km square floor
constexpr int kBlocks = 11;      // streets every 100 m, all on the floor
constexpr float kBlock = 100.0f;

// A grid of two-way streets, one driving lane each way, a point every 20 m.
void BuildStreets(C_road_graph& g) {
  g.Clear();
  auto node = [&](int i, int j) { return static_cast<uint16_t>(i * (kBlocks + 1) + j); };
  for (int i = 0; i <= kBlocks; ++i)
    for (int j = 0; j <= kBlocks; ++j) {
      S_road_node n;
      n.x = static_cast<float>(i) * kBlock - kHalf + kBlock / 2;
      n.z = static_cast<float>(j) * kBlock - kHalf + kBlock / 2;
      n.speed = 12.0f;
      g.nodes.push_back(n);
    }
  auto link = [&](uint16_t n, uint16_t first, uint16_t target) {
    S_road_node& node = g.nodes[n];
    for (int k = 0; k < 4; ++k)
      if (node.first_point[k] == kRoadNone) {
        node.first_point[k] = first;
        node.links[k].target = target;
        SetLane(node.links[k], 0, kLaneDriving, 3.5f);
        return;
      }
  };
  auto chain = [&](uint16_t a, uint16_t b) {
    const S_road_node &na = g.nodes[a], &nb = g.nodes[b];
    const size_t first = g.points.size();
    const int count = 4;
    for (int p = 1; p <= count; ++p) {
      S_road_point pt;
      const float t = static_cast<float>(p) / (count + 1);
      pt.x = na.x + (nb.x - na.x) * t;
      pt.z = na.z + (nb.z - na.z) * t;
      pt.speed = 12.0f;
      const size_t i = g.points.size();
      pt.neighbour_a = p == 1 ? a : static_cast<uint16_t>((i - 1) | kRoadPointBit);
      pt.neighbour_b = p == count ? b : static_cast<uint16_t>((i + 1) | kRoadPointBit);
      g.points.push_back(pt);
    }
    link(a, static_cast<uint16_t>(first | kRoadPointBit), b);
    link(b, static_cast<uint16_t>((g.points.size() - 1) | kRoadPointBit), a);
  };
  for (int i = 0; i <= kBlocks; ++i)
    for (int j = 0; j <= kBlocks; ++j) {
      if (i < kBlocks) chain(node(i, j), node(i + 1, j));
      if (j < kBlocks) chain(node(i, j), node(i, j + 1));
    }
  g.SortPointsByX();
  g.DeriveLinks();
}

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
    BuildStreets(*g_game->GetRoadGraph());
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
