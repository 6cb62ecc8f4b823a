// The per-frame cost of trains: a frame of 10, 100 and 500 trains of two
// wagons, each driving round its own loop of rail nodes (curves, a station
// with its stop and departure), every one in the list of all trains. Items
// are trains: the cost per train should stay flat. Then a frame of one
// standing train carrying 10, 100 and 500 riders who walk along its aisle:
// items are riders. Then the look for cars ahead of 10, 100 and 500 trains
// with as many cars in the scene (ticked, idle and in the city traffic),
// each inside a loop, one in eight on a train's track: items are trains, and
// "stopped" counts the trains a car stops in one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/city/traffic_car.h"
#include "game/framework/engine_handles.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr int kMaxTrains = 500;

// Every train on its own loop, 200 m by 100 m with nodes 20 m apart and a
// station on one side, the loops side by side.
struct Railway {
  std::vector<C_railway*> trains;

  Railway() {
    g_y3d_driver = Y3DGetDriver();
    g_game->Init();
    C_walk_graph* graph = g_game->GetWalkGraph();
    Y3D_scene* scene = g_game->GetScene();
    std::vector<std::vector<S_vector>> loops;
    for (int i = 0; i < kMaxTrains; ++i) {
      const float ox = static_cast<float>(i % 25) * 150.0f,
                  oz = static_cast<float>(i / 25) * 250.0f;
      std::vector<S_vector> pts;
      for (int k = 0; k < 10; ++k) pts.emplace_back(ox, 0, oz + 20.0f * k);
      for (int k = 0; k < 5; ++k) pts.emplace_back(ox + 20.0f * k, 0, oz + 200);
      for (int k = 0; k < 10; ++k) pts.emplace_back(ox + 100, 0, oz + 200 - 20.0f * k);
      for (int k = 0; k < 5; ++k) pts.emplace_back(ox + 100 - 20.0f * k, 0, oz);
      loops.push_back(pts);
    }
    // The graph keeps its nodes in order of x, as a walk graph file does, so
    // that each train finds its own loop's first node as the nearest.
    std::vector<std::pair<int, int>> order;  // loop, point
    for (int i = 0; i < kMaxTrains; ++i)
      for (int k = 0; k < static_cast<int>(loops[i].size()); ++k) order.emplace_back(i, k);
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      return loops[a.first][a.second].x < loops[b.first][b.second].x;
    });
    std::vector<std::vector<uint16_t>> index(kMaxTrains);
    for (int i = 0; i < kMaxTrains; ++i) index[i].resize(loops[i].size());
    for (const auto& [i, k] : order) {
      const S_vector& p = loops[i][k];
      index[i][k] = static_cast<uint16_t>(graph->GetNodeCount());
      graph->AddNode(p.x, p.y, p.z, k == 6 ? 0x0c : 0x04);
    }
    S_walk_node* n = graph->GetNodes();
    for (int i = 0; i < kMaxTrains; ++i) {
      const std::vector<S_vector>& pts = loops[i];
      for (size_t k = 0; k < pts.size(); ++k) {
        const uint16_t a = index[i][k];
        const uint16_t b = index[i][(k + 1) % pts.size()];
        const float len = (pts[(k + 1) % pts.size()] - pts[k]).Length();
        n[a].links.push_back({b, 4, len});
        n[b].links.push_back({a, 4 | kRailBackwardLink, len});
      }
    }
    for (int i = 0; i < kMaxTrains; ++i) {
      auto* model = static_cast<Y3D_model*>(g_y3d_driver->CreateFrame(Y3DFRAME_MODEL));
      model->SetName(("train" + std::to_string(i)).c_str());
      model->LinkTo(scene->GetPrimarySector());
      SetFramePos(model, loops[i][0]);
      model->Update();
      auto* t = new C_railway;
      t->params.wagon_count = 2;
      t->SetFrame(model);
      t->GameInit();
      model->Release();
      trains.push_back(t);
    }
  }
};

// A 33 ms frame of n trains: the drive state machine, the movement along the
// trail and the placing of the cars and their frames.
Railway& Rails() {
  static Railway railway;
  return railway;
}

void BM_TrainsFrame(benchmark::State& state) {
  Railway& railway = Rails();
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      railway.trains[i]->Update(33);
      railway.trains[i]->UpdateLate(33);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_TrainsFrame)->Arg(10)->Arg(100)->Arg(500);

// One train standing at a stop with n riders inside its locomotive, each
// walking along the aisle toward a point it never reaches.
void BM_TrainRiders(benchmark::State& state) {
  C_railway* t = Rails().trains[0];
  // The sizes run in growing order: each adds riders to those already aboard.
  const auto n = static_cast<size_t>(state.range(0));
  for (size_t i = t->riders.size(); i < n; ++i) {
    Y3D_frame* figure = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
    figure->LinkTo(t->GetFrame());
    SetFramePos(figure, S_vector(0, 0, static_cast<float>(i % 10)));
    figure->Update();
    auto* r = new C_rail_rider;
    r->model = figure;
    r->player = std::make_unique<C_anim_player>();
    r->player->BindFrame(figure);
    r->state = kRiderAlongAisle;
    r->target = S_vector(0, 0, 1e6f);
    t->riders.push_back(r);
  }
  t->drive.state = kRailDoorsOpen;
  for (auto _ : state) {
    t->drive.state_timer = 0;
    t->Update(33);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_TrainRiders)->Arg(10)->Arg(100)->Arg(500);

// The cars of the scene for the look ahead: car i stands inside loop i, and
// every eighth on the track 3 m ahead of its train; half in the mission's
// ticked list, a quarter idle, a quarter in the city traffic.
struct TrainCars {
  std::vector<C_car*> cars;
  std::vector<S_traffic_slot*> slots;

  void Grow(const std::vector<C_railway*>& trains, size_t n) {
    C_mission* mission = g_game->GetMission();
    Y3D_scene* scene = g_game->GetScene();
    for (size_t i = cars.size(); i < n; ++i) {
      const float ox = static_cast<float>(i % 25) * 150.0f,
                  oz = static_cast<float>(i / 25) * 250.0f;
      const S_vector at = i % 8 == 0 ? trains[i]->track.front + trains[i]->dir * 3.0f
                                     : S_vector(ox + 50, 0, oz + 100);
      Y3D_frame* body = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
      body->LinkTo(scene->GetPrimarySector());
      SetFramePos(body, at);
      body->Update();
      auto* car = new C_car;
      car->frame = body;
      car->pos = at;
      cars.push_back(car);
      switch (i % 4) {
        case 0: mission->idle_actors.push_back(car); break;
        case 1: {
          auto* slot = new S_traffic_slot;
          slot->active = 1;
          slot->car = car;
          slots.push_back(slot);
          g_traffic_slots.push_back(slot);
          break;
        }
        default: mission->active_actors.push_back(car); break;
      }
    }
  }
};

void BM_TrainObstacleAhead(benchmark::State& state) {
  Railway& railway = Rails();
  static TrainCars cars;
  const auto n = static_cast<size_t>(state.range(0));
  cars.Grow(railway.trains, n);
  for (size_t i = 0; i < n; ++i) railway.trains[i]->drive.speed = 8.0f;
  C_mission* mission = g_game->GetMission();
  int64_t stopped = 0;
  for (auto _ : state) {
    mission->time_ms += 33;
    for (size_t i = 0; i < n; ++i) stopped += railway.trains[i]->ObstacleAhead() ? 1 : 0;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  state.counters["per_train"] = benchmark::Counter(
      static_cast<double>(state.iterations() * static_cast<int64_t>(n)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["stopped"] = static_cast<double>(stopped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrainObstacleAhead)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
