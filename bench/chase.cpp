// The per-frame cost of the chase: a frame of the chase manager with 10, 100
// and 500 cars that each drive by road to a point across a grid of streets
// (route planning, the driver's step, the horn's look at the traffic, the
// checks that end a chase), and each car's own step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_floor.h"
#include "game/city/chase_manager.h"
#include "game/city/traffic_routes.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"

namespace fs = std::filesystem;

namespace {

constexpr float kHalf = 600.0f;
constexpr int kBlocks = 11;
constexpr float kBlock = 100.0f;

// Two-way streets every 100 m, one driving lane each way, a point every 20 m.
void BuildChaseStreets(C_road_graph& g) {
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
    S_road_node& nd = g.nodes[n];
    for (int k = 0; k < 4; ++k)
      if (nd.first_point[k] == kRoadNone) {
        nd.first_point[k] = first;
        nd.links[k].target = target;
        SetLane(nd.links[k], 0, kLaneDriving, 3.5f);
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

struct ChaseTown {
  fs::path dir;
  ChaseTown() {
    dir = StartBenchFloor("chase", kHalf);
    Y3D_writer model("model");
    fixtures::WriteCarParts(model.Root(), fixtures::MinimalCarParts());
    std::ofstream(dir / "models" / "chasecar10.y3d") << model.Text();
    InstallTyreTable({});
    BuildChaseStreets(*g_game->GetRoadGraph());
    PlaceBenchCamera(S_vector(0, 20, 0));
  }
};

ChaseTown& TheChaseTown() {
  static ChaseTown town;
  return town;
}

// A 33 ms frame of the chase with n cars, each on its way to the far corner
// of the streets. Items are cars: the cost per car should stay flat.
void BM_ChaseFrame(benchmark::State& state) {
  TheChaseTown();
  const auto n = static_cast<int32_t>(state.range(0));
  GameSrand(1);
  C_chase_manager& chase = g_game->GetMission()->chase;
  const C_road_graph& g = *g_game->GetRoadGraph();
  std::vector<C_car*> cars;
  std::vector<Y3D_model*> models;
  for (int32_t i = 0; i < n; ++i) {
    auto* m = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
    if (g_model_cache.Load(m, "chasecar10.y3d", 0, nullptr, nullptr) < 0) {
      m->Release();
      state.SkipWithError("the car model did not load");
      return;
    }
    m->LinkTo(g_game->GetScene()->GetPrimarySector(), 0);
    const S_road_point& p = g.points[static_cast<size_t>(i * 7) % g.points.size()];
    SetFramePos(m, S_vector(p.x, 0.5f, p.z));
    m->Update();
    auto* car = new C_car;
    car->SetFrame(m);
    car->GameInit();
    car->vehicle.SetFuel(50.0f);
    chase.AddCar(car, nullptr, 0, 0, S_vector(kHalf - 50.0f, 0.0f, kHalf - 50.0f), 1.0f);
    cars.push_back(car);
    models.push_back(m);
  }
  for (auto _ : state) {
    chase.Tick(33);
    for (C_car* c : cars) {
      c->Update(33);
      c->UpdateLate(33);
    }
  }
  int32_t running = 0;
  for (const S_chase_entry& e : chase.entries) running += e.state == kChaseRunning;
  state.counters["cars"] = static_cast<double>(n);
  state.counters["running"] = static_cast<double>(running);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  chase.Done();
  for (C_car* c : cars) {
    c->GameDone();
    c->Release();
  }
  for (Y3D_model* m : models) {
    m->LinkTo(nullptr, 0);
    m->Release();
  }
}
BENCHMARK(BM_ChaseFrame)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
