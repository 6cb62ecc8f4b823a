// The per-frame cost of a race: a 33 ms frame of a race on a ring of 32
// segments 80 m out (the cars' and figures' ticks, the racers' driving with
// their look for the car ahead and their overtaking, and the race's
// progress, ranking and lap tracker), from the grid on.
//
// A race holds the player and at most 20 opponents (the opponent list and
// the race list have no room for more), so BM_RaceFrame grows the field to
// that: 3, 11 and 21 racers. The look for the car ahead walks the mission's
// tick lists, so BM_RaceAmongCars puts the full field of 21 among 10, 100
// and 500 parked cars far from the ring in the same scene: the cost per
// racer there grows with the cars by the distance filter that every racer
// runs once per car before predicting any course.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/bench_floor.h"
#include "game/framework/car_index.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/plain_files.h"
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

constexpr int kSegments = 32;
constexpr float kRadius = 80.0f;
constexpr float kPi = std::numbers::pi_v<float>;

S_vector OnCircle(float a, float r) { return S_vector(r * std::cos(a), 0.0f, r * std::sin(a)); }
S_vector Tangent(float a) { return S_vector(-std::sin(a), 0.0f, std::cos(a)); }
float NodeAngle(int i) { return 2.0f * kPi * static_cast<float>(i) / kSegments; }

struct RaceTrack {
  fs::path dir;
  MemoryPlainFiles files;
  RaceTrack() {
    dir = StartBenchFloor("race", 200.0f);
    SetPlainFiles(&files);
    Y3D_writer car("model");
    fixtures::WriteCarParts(car.Root(), fixtures::TwoSeatCarParts());
    std::ofstream(dir / "models" / "racecar00.y3d") << car.Text();
    std::ofstream(dir / "models" / "walker.y3d") << fixtures::FigureModelText();
    InstallTyreTable({});
    fixtures::InstallCarTables("racecar", 1, "walker", 62);
    C_mission& mission = *g_game->GetMission();
    mission.GetCamera()->SetFrame(PlaceBenchCamera(S_vector(0, 120, 0)));
    BuildRing();
    // Start marks: two abreast, 7 m a row, behind the line.
    Y3D_frame* sector = g_game->GetScene()->GetPrimarySector();
    for (int i = 0; i < 21; ++i) {
      const float a = -(4.0f + 7.0f * static_cast<float>(i / 2)) / kRadius;
      Y3D_frame* f = Y3DNewFrame(Y3DFRAME_DUMMY);
      f->SetName(("start" + std::to_string(i)).c_str());
      f->LinkTo(sector, 0);
      SetFramePos(f, OnCircle(a, kRadius + (i % 2 ? 2.5f : -2.5f)));
      f->SetDir(Tangent(a), 0.0f);
      f->Update();
      f->Release();
    }
  }
  uint32_t Node(const S_vector& p, uint16_t id) {
    C_walk_graph& g = *g_game->GetWalkGraph();
    const uint32_t n = g.AddNode(p.x, p.y, p.z, 0x1) - 1;
    g.GetNodes()[n].id = id;
    return n;
  }
  void Link(uint32_t a, uint32_t b) {
    S_walk_node* nodes = g_game->GetWalkGraph()->GetNodes();
    nodes[a].links.push_back({static_cast<uint16_t>(b), 1, 1.0f});
    nodes[b].links.push_back({static_cast<uint16_t>(a), 1, 1.0f});
  }
  // Cross-lines across a 12 m track, edge lines half a segment past them.
  void BuildRing() {
    uint32_t last = 0;
    for (int i = 0; i < kSegments; ++i) {
      const uint32_t c = Node(OnCircle(NodeAngle(i), kRadius - 8.0f), i == 0 ? kRacePathStartNodeId : 0);
      Link(c, Node(OnCircle(NodeAngle(i), kRadius + 8.0f), 0));
      if (i > 0) Link(last, c);
      last = c;
    }
    for (const auto& [id, r] : {std::pair{kEdgeLineAStartId, kRadius - 6.0f},
                                std::pair{kEdgeLineBStartId, kRadius + 6.0f}}) {
      uint32_t prev = 0;
      for (int i = 0; i < kSegments; ++i) {
        const uint32_t n = Node(OnCircle(NodeAngle(i) + kPi / kSegments, r), i == 0 ? id : 0);
        if (i > 0) Link(prev, n);
        prev = n;
      }
    }
  }
};

RaceTrack& TheTrack() {
  static RaceTrack track;
  return track;
}

// Parked cars far outside the ring, in the mission's idle list (not ticked,
// still walked by every racer's look for the car ahead).
std::vector<C_car*> ParkCars(int n) {
  std::vector<C_car*> out;
  C_mission& mission = *g_game->GetMission();
  for (int i = 0; i < n; ++i) {
    auto* m = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
    if (g_model_cache.Load(m, "racecar00.y3d", 0, nullptr, nullptr) < 0) {
      m->Release();
      break;
    }
    m->LinkTo(g_game->GetScene()->GetPrimarySector(), 0);
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    const float r = 175.0f + 20.0f * static_cast<float>(i % 7) / 7.0f;
    SetFramePos(m, OnCircle(a, r));
    m->Update();
    auto* car = new C_car;
    car->SetFrame(m);
    car->SetOwnsFrame(1);
    mission.AddActor(car);
    car->SetMode(kModeIdle);
    out.push_back(car);
  }
  mission.ApplyModeChanges();
  return out;
}

void RunRace(benchmark::State& state, uint32_t opponents, int parked) {
  TheTrack();
  GameSrand(5);
  C_mission& mission = *g_game->GetMission();
  std::vector<C_car*> cars = ParkCars(parked);
  g_game->race_manager = std::make_unique<C_race_manager>();
  C_race_manager& race = *g_game->race_manager;
  auto circuit = std::make_unique<S_circuit>();
  circuit->name = "Bench Ring";
  circuit->mission = "bench";
  race.circuits.push_back(std::move(circuit));
  race.SelectCircuit(race.circuits[0].get());
  race.player.car_id = 1;
  race.mode = kRaceModeRace;
  race.kind = kRaceKindSingle;
  race.laps = 1000;
  race.CreateOpponents(static_cast<int32_t>(opponents));
  race.RaceInit();
  for (auto _ : state) {
    for (C_actor* a : std::vector<C_actor*>(mission.active_actors)) a->Tick(33);
    race.Update(33);
  }
  uint32_t driving = 0;
  for (uint32_t i = 0; i < race.racers_in_race; ++i)
    if (race.racers[i]->car && race.racers[i]->car->vehicle.GetSpeed() > 1.0f) ++driving;
  state.counters["racers"] = static_cast<double>(race.racers_in_race);
  state.counters["driving"] = static_cast<double>(driving);
  state.counters["parked"] = static_cast<double>(parked);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(race.racers_in_race));
  race.RaceDone();
  for (C_actor* a : std::vector<C_actor*>(mission.registered_actors)) {
    mission.ForgetActor(a, false);
    mission.RemoveActor(a);
    a->GameDone();
    if (Y3D_frame* f = a->GetFrame()) f->LinkTo(nullptr, 0);
    a->Release();
  }
  g_game->race_manager.reset();
}

// Items are racers: the cost per racer should stay flat.
void BM_RaceFrame(benchmark::State& state) {
  RunRace(state, static_cast<uint32_t>(state.range(0)) - 1, 0);
}
BENCHMARK(BM_RaceFrame)->Arg(3)->Arg(11)->Arg(21);

// Items are racers; the field of 21 among parked cars.
void BM_RaceAmongCars(benchmark::State& state) {
  RunRace(state, 20, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RaceAmongCars)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
