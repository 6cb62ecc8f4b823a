// The per-frame cost of dogs, gulls and gas-station attendants, grown from 10
// to 500 in one scene: each dog wanders a yard of three walk nodes of its own
// on a floor 200 m across (paths planned at every node, the ground snap, the
// collision volumes re-filed), stepped and late-stepped as the mission does;
// the gulls are one flock of that many birds flying their loop; each
// attendant idles at the first node of such a yard (his states, the ground
// snap, his volumes); ten detectors count the people near them
// (DETECTOR_INRANGE) among that many in the tick list. The cost per actor,
// and per detector, should stay flat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_floor.h"
#include "game/ai/enemy.h"
#include "game/framework/engine_handles.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/detector.h"
#include "game/objects/dog.h"
#include "game/objects/gulls.h"
#include "game/objects/pumper.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_types.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

namespace fs = std::filesystem;

// A mission whose collision tree is a floor 200 m across.
struct Yard {
  fs::path dir;
  Yard() { dir = StartBenchFloor("dogs", 100.0f); }
  ~Yard() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Yard& TheYard() {
  static Yard yard;
  return yard;
}

// The lattice point of actor i, 8 m apart.
S_vector LatticePoint(int i) {
  return S_vector(-90.0f + 8.0f * static_cast<float>(i % 23), 0.0f,
                  -90.0f + 8.0f * static_cast<float>(i / 23));
}

// A triangle of dog nodes (type 0x2) round each lattice point, sorted by x;
// node k of yard i has the id 3i + k + 1.
void BuildYards(int n) {
  C_walk_graph& g = *g_game->GetWalkGraph();
  g.Clear();
  for (int i = 0; i < n; ++i) {
    const S_vector p = LatticePoint(i);
    const uint32_t first = g.GetNodeCount();
    g.AddNode(p.x, 0.0f, p.z, 2);
    g.AddNode(p.x + 3.0f, 0.0f, p.z, 2);
    g.AddNode(p.x + 1.5f, 0.0f, p.z + 3.0f, 2);
    S_walk_node* nodes = g.GetNodes();
    for (uint32_t k = 0; k < 3; ++k) nodes[first + k].id = static_cast<uint16_t>(first + k + 1);
    for (uint32_t a = 0; a < 3; ++a)
      for (uint32_t b = 0; b < 3; ++b)
        if (a != b) nodes[first + a].links.push_back({static_cast<uint16_t>(first + b), 1, 3.0f});
  }
  g.SortByX();
}

void BM_DogFrame(benchmark::State& state) {
  TheYard();
  const int n = static_cast<int>(state.range(0));
  BuildYards(n);
  Y3D_scene* scene = g_game->GetScene();
  std::vector<C_dog*> dogs;
  for (int i = 0; i < n; ++i) {
    Y3D_frame* f = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
    f->LinkTo(scene->GetPrimarySector());
    f->Release();
    SetFramePos(f, LatticePoint(i) + S_vector(1.0f, 0.0f, 1.0f));
    f->Update();
    auto* d = new C_dog;
    d->params.aggressive = 0;  // no player: they wander
    if (!d->SetFrame(f)) std::abort();
    d->GameInit();
    dogs.push_back(d);
  }
  C_collision_world& world = g_game->GetMission()->collision_world;
  for (auto _ : state) {
    for (C_dog* d : dogs) {
      d->Update(33);
      d->UpdateLate(33);
    }
    world.EndFrame();
  }
  for (C_dog* d : dogs) {
    d->GameDone();
    d->Release();
  }
  g_game->GetWalkGraph()->Clear();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DogFrame)->Arg(10)->Arg(100)->Arg(500);

// One flock of n birds over a loop 160 m across.
void BM_GullsFrame(benchmark::State& state) {
  TheYard();
  const int n = static_cast<int>(state.range(0));
  C_walk_graph& g = *g_game->GetWalkGraph();
  g.Clear();
  const S_vector corners[4] = {{-80, 0, -80}, {-80, 0, 80}, {80, 0, 80}, {80, 0, -80}};
  for (const S_vector& c : corners) g.AddNode(c.x, c.y, c.z, 8);
  for (uint32_t i = 0; i < 4; ++i) {
    g.GetNodes()[i].links.push_back({static_cast<uint16_t>((i + 1) % 4), 8, 160.0f});
    g.GetNodes()[(i + 1) % 4].links.push_back({static_cast<uint16_t>(i), 8, 160.0f});
  }
  g.SortByX();
  C_gulls flock;
  if (flock.BuildArea(g, S_vector(-79, 0, -79)) != 4) std::abort();
  Y3D_scene* scene = g_game->GetScene();
  for (int i = 0; i < n; ++i) {
    S_gull bird;
    bird.model = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
    bird.model->LinkTo(scene->GetPrimarySector());
    flock.birds.push_back(bird);
  }
  for (auto _ : state) flock.Update(33);
  flock.ReleaseBirds();
  g.Clear();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GullsFrame)->Arg(10)->Arg(100)->Arg(500);

// n people of the tick list on a lattice 40 m apart (as many near each
// detector whatever n is), and ten detectors among them, each counting the
// players (kind 1) within 5 m of it: one frame of DETECTOR_INRANGE for each.
// Items are detectors; with the second argument 1 the people walk too.
void BM_DetectorInRange(benchmark::State& state) {
  TheYard();
  const int n = static_cast<int>(state.range(0));
  C_mission* mission = g_game->GetMission();
  Y3D_scene* scene = g_game->GetScene();
  auto place = [&](uint32_t kind, const S_vector& at) {
    Y3D_frame* f = g_y3d_driver->CreateFrame(kind);
    f->LinkTo(scene->GetPrimarySector());
    f->Release();
    SetFramePos(f, at);
    f->Update();
    return f;
  };
  std::vector<C_enemy*> people;
  for (int i = 0; i < n; ++i) {
    auto* e = new C_enemy;
    if (!e->SetFrame(place(Y3DFRAME_MODEL, LatticePoint(i) * 5.0f))) std::abort();
    e->human_class = 1;
    mission->active_actors.push_back(e);
    people.push_back(e);
  }
  std::vector<C_detector*> detectors;
  for (int d = 0; d < 10; ++d) {
    auto* detector = new C_detector;
    const S_vector at = LatticePoint(d * n / 10) * 5.0f + S_vector(1.0f, 0.0f, 1.0f);
    if (!detector->SetFrame(place(Y3DFRAME_DUMMY, at))) std::abort();
    detector->kind_mask = 1;
    detectors.push_back(detector);
  }
  // With walking, each person steps 0.5 m a frame along x and is filed anew
  // as its tick files it; items are then people.
  const bool walking = state.range(1) != 0;
  int64_t counted = 0;
  float step = 0.5f;
  for (auto _ : state) {
    mission->time_ms += 33;
    if (walking) {
      for (C_enemy* e : people) {
        Y3D_frame* f = e->GetFrame();
        SetFramePos(f, f->GetPos() + S_vector(step, 0.0f, 0.0f));
        f->Update();
        g_game->NoteActorMoved(e);
      }
      if (people[0]->GetFrame()->GetPos().x > LatticePoint(0).x * 5.0f + 20.0f) step = -0.5f;
      if (people[0]->GetFrame()->GetPos().x < LatticePoint(0).x * 5.0f - 20.0f) step = 0.5f;
    }
    for (C_detector* d : detectors) counted += d->CountInRange(5.0f);
  }
  benchmark::DoNotOptimize(counted);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(walking ? people.size() : detectors.size()));
  state.counters["counted_per_detector"] =
      static_cast<double>(counted) / static_cast<double>(state.iterations() * detectors.size());
  mission->active_actors.clear();
  for (C_detector* d : detectors) d->Release();
  for (C_enemy* e : people) {
    mission->ForgetActor(e, false);
    e->Release();
  }
}
BENCHMARK(BM_DetectorInRange)
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({500, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({500, 1});

// n attendants, each at home on his own yard with the pump at its second node.
void BM_PumperFrame(benchmark::State& state) {
  TheYard();
  const int n = static_cast<int>(state.range(0));
  BuildYards(n);
  Y3D_scene* scene = g_game->GetScene();
  std::vector<C_pumper*> pumpers;
  for (int i = 0; i < n; ++i) {
    Y3D_frame* f = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
    f->LinkTo(scene->GetPrimarySector());
    f->Release();
    auto* p = new C_pumper;
    p->home_id = static_cast<uint32_t>(3 * i + 1);
    p->pump_id = static_cast<uint32_t>(3 * i + 2);
    p->number = static_cast<uint32_t>(i);
    if (!p->SetFrame(f)) std::abort();
    p->GameInit();
    pumpers.push_back(p);
  }
  C_collision_world& world = g_game->GetMission()->collision_world;
  for (auto _ : state) {
    for (C_pumper* p : pumpers) {
      p->Update(33);
      p->UpdateLate(33);
    }
    world.EndFrame();
  }
  for (C_pumper* p : pumpers) {
    p->GameDone();
    p->Release();
  }
  g_game->GetWalkGraph()->Clear();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PumperFrame)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
