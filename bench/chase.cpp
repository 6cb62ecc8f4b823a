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
#include "bench/bench_streets.h"
#include "game/city/chase_manager.h"
#include "game/city/traffic_routes.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/road_graph.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"

namespace fs = std::filesystem;

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr float kHalf = 600.0f;
constexpr int kBlocks = 11;
constexpr float kBlock = 100.0f;


struct ChaseTown {
  fs::path dir;
  ChaseTown() {
    dir = StartBenchFloor("chase", kHalf);
    Y3D_writer model("model");
    fixtures::WriteCarParts(model.Root(), fixtures::MinimalCarParts());
    std::ofstream(dir / "models" / "chasecar10.y3d") << model.Text();
    InstallTyreTable({});
    BuildBenchStreets(*g_game->GetRoadGraph(), kHalf, kBlocks, kBlock);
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
