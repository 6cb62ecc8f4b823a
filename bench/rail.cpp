// The per-frame cost of trains: a frame of 10, 100 and 500 trains of two
// wagons, each driving round its own loop of rail nodes (curves, a station
// with its stop and departure), every one in the list of all trains. Items
// are trains: the cost per train should stay flat. Then a frame of one
// standing train carrying 10, 100 and 500 riders who walk along its aisle:
// items are riders.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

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
    for (int i = 0; i < kMaxTrains; ++i) {
      const float ox = static_cast<float>(i % 25) * 150.0f,
                  oz = static_cast<float>(i / 25) * 250.0f;
      std::vector<S_vector> pts;
      for (int k = 0; k < 10; ++k) pts.emplace_back(ox, 0, oz + 20.0f * k);
      for (int k = 0; k < 5; ++k) pts.emplace_back(ox + 20.0f * k, 0, oz + 200);
      for (int k = 0; k < 10; ++k) pts.emplace_back(ox + 100, 0, oz + 200 - 20.0f * k);
      for (int k = 0; k < 5; ++k) pts.emplace_back(ox + 100 - 20.0f * k, 0, oz);
      const auto first = static_cast<uint16_t>(graph->GetNodeCount());
      for (size_t k = 0; k < pts.size(); ++k)
        graph->AddNode(pts[k].x, pts[k].y, pts[k].z, k == 6 ? 0x0c : 0x04);
      S_walk_node* n = graph->GetNodes();
      for (size_t k = 0; k < pts.size(); ++k) {
        const auto a = static_cast<uint16_t>(first + k);
        const auto b = static_cast<uint16_t>(first + (k + 1) % pts.size());
        const float len = (pts[(k + 1) % pts.size()] - pts[k]).Length();
        n[a].links.push_back({b, 4, len});
        n[b].links.push_back({a, 4 | kRailBackwardLink, len});
      }
      auto* model = static_cast<Y3D_model*>(g_y3d_driver->CreateFrame(Y3DFRAME_MODEL));
      model->SetName(("train" + std::to_string(i)).c_str());
      model->LinkTo(scene->GetPrimarySector());
      SetFramePos(model, pts[0]);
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

}  // namespace
