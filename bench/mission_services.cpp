// Per-frame mission services: a mission tick of 16 ms with N light flashes
// flickering and M glass-pane effects near the camera (half of them under a
// roof, so each tick's upward line test meets it), against the same tick with
// neither; and the look-ahead sweep every computer-driven car makes each
// frame over a mission of 200 actors (150 walking people, 50 cars).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/navigation/tree_klz.h"
#include "game/presentation/effect_records.h"
#include "game/presentation/effects.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

namespace fs = std::filesystem;

// The pane effect's type number.
constexpr uint32_t kBenchPaneEffect = 87;

void WriteBenchFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A data root with the effect table (types 0..87, each a spark or two a
// second, forever) and a roof over x < 0 as the collision tree.
struct ServiceData {
  fs::path dir = fs::temp_directory_path() / ("kavra_bench_services_" + std::to_string(::getpid()));

  ServiceData() {
    Y3D_writer model("model");
    model.Root().Block("material", {"m"});
    model.Root().Frame("visual", "spark").BoxMesh({-0.05f, 0, -0.05f}, {0.05f, 0.1f, 0.05f}, "m");
    WriteBenchFile(dir / "models" / "fx.y3d", model.Text());
    std::vector<S_effect_type*> types;
    for (uint32_t i = 0; i <= kBenchPaneEffect; ++i) {
      auto* t = new S_effect_type;
      t->model = "fx.y3d";
      auto* e = new S_effect_element;
      e->frame_name = "spark";
      e->rate = 2.0f;
      e->loops = -1.0f;
      auto* r = new S_particle_record;
      r->life = 500;
      e->records.push_back(r);
      t->elements.push_back(e);
      types.push_back(t);
    }
    const std::vector<uint8_t> table = WriteEffectTable(types);
    for (S_effect_type* t : types) delete t;
    WriteBenchFile(dir / "tables" / "effects.tbl", std::string(table.begin(), table.end()));
    C_tree_klz_layout roof;
    roof.AddQuad({0, 1.6f, -100}, {0, 1.6f, 100}, {-100, 1.6f, 100}, {-100, 1.6f, -100});
    ByteWriter w;
    SerializeTreeKlz(roof.Build(8, 16), w);
    WriteBenchFile(dir / "missions" / "bench" / "tree.klz",
                   std::string(reinterpret_cast<const char*>(w.Data().data()), w.Size()));
  }
  ~ServiceData() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Args: light flashes lit (the pool holds 10), pane effects.
void BM_MissionTickFlashesAndPanes(benchmark::State& state) {
  static ServiceData data;
  const int flashes = static_cast<int>(state.range(0));
  const int panes = static_cast<int>(state.range(1));
  dtaResetAll();
  dtaSetDataRoot(data.dir.string());
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  g_model_cache.AddDir("models");
  C_mission* mission = g_game->GetMission();
  Y3D_scene* scene = g_game->GetScene();
  auto* camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
  camera->LinkTo(scene->GetPrimarySector());
  scene->SetCamera(camera);
  camera->Release();
  g_game->GetOptions().detail_level3 = 2;
  C_effects* effects = g_game->GetEffects();
  effects->LoadTypes();
  mission->fresh_load = 1;  // makes the pools, the flashes' lights among them
  if (!mission->GameInit()) {
    state.SkipWithError("the mission did not start");
    return;
  }
  mission->collision_world.LoadTree("missions\\bench\\tree.klz", true);
  for (int i = 0; i < flashes; ++i)
    mission->AddLightFlash(S_vector(static_cast<float>(i) * 5.0f, 2.0f, 10.0f), 20.0f, 2000000000,
                           1);
  std::vector<Y3D_frame*> pane_frames;
  for (int i = 0; i < panes; ++i) {
    Y3D_frame* pane = Y3DNewFrame(Y3DFRAME_DUMMY);
    SetFramePos(pane, S_vector(static_cast<float>(i % 20) * 5.0f - 50.0f, 1.0f,
                               static_cast<float>(i / 20) * 5.0f));
    pane->Update();
    mission->AddDetectorEffect(pane);
    pane_frames.push_back(pane);
  }
  if (mission->detector_effects.size() != static_cast<size_t>(panes)) {
    state.SkipWithError("the pane effects did not start");
    return;
  }
  // A second of warm-up: the sparks reach their steady state.
  for (int i = 0; i < 60; ++i) mission->Tick(16);
  for (auto _ : state) mission->Tick(16);
  int lit = 0;
  for (const S_light_flash& f : mission->light_flashes) lit += f.time_left > 0 ? 1 : 0;
  state.counters["flashes_lit"] = lit;
  int covered = 0;
  for (const S_detector_effect& e : mission->detector_effects) covered += e.covered;
  state.counters["panes_alive"] = static_cast<double>(mission->detector_effects.size());
  state.counters["panes_covered"] = covered;
  mission->GameDone();
  for (Y3D_frame* pane : pane_frames) pane->Release();
  scene->SetCamera(nullptr);
  g_game->CloseMission();
  g_game->Done();
  dtaResetAll();
  dtaSetDataRoot(".");
}
BENCHMARK(BM_MissionTickFlashesAndPanes)
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({0, 40})
    ->Args({10, 40});

// A person of the crowd on a 20 x 8 grid 4 m apart, walking along +z.
C_human* NewSweepPerson(int i) {
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  SetFramePos(model,
              S_vector(static_cast<float>(i % 20) * 4.0f, 0, static_cast<float>(i / 20) * 4.0f));
  model->Update();
  auto* h = new C_human;
  h->SetFrame(model);
  h->SetOwnsFrame(1);
  h->GameInit();
  h->alive = 1;
  h->pos = model->GetPos();
  h->dir = S_vector(0, 0, 1);
  return h;
}

// Each iteration: all 50 cars sweep 8 m ahead with a radius of 1.5 m.
void BM_TestActorsOverTheMission(benchmark::State& state) {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_mission* mission = g_game->GetMission();
  std::vector<C_human*> people;
  std::vector<C_car*> cars;
  for (int i = 0; i < 150; ++i) people.push_back(NewSweepPerson(i));
  for (int i = 0; i < 50; ++i) {
    auto* car = new C_car;
    S_vehicle_motion_state& m = car->vehicle.motion;
    m.position =
        S_vector(static_cast<float>(i % 10) * 8.0f + 2.0f, 0.5f, static_cast<float>(i / 10) * 7.0f);
    m.velocity = S_vector(0, 0, 8.0f);
    m.speed = 8.0f;
    m.axis_forward = S_vector(0, 0, 1);
    car->vehicle.params.brake_total = 1.0f;
    car->contact.front_point = S_vector(0, 0.3f, 2.0f);
    car->contact.rear_point = S_vector(0, 0.3f, -2.0f);
    cars.push_back(car);
  }
  mission->active_actors.assign(people.begin(), people.end());
  mission->active_actors.insert(mission->active_actors.end(), cars.begin(), cars.end());
  int64_t hits = 0;
  for (auto _ : state) {
    for (C_car* car : cars) {
      S_vector point;
      C_actor* hit = nullptr;
      if (car->TestActors(car->vehicle.motion.position, S_vector(0, 0, 8.0f), 1.5f, &point, &hit))
        ++hits;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cars.size()));
  state.counters["hits_per_sweep"] =
      static_cast<double>(hits) / static_cast<double>(state.iterations() * cars.size());
  mission->active_actors.clear();
  for (C_car* car : cars) car->Release();
  for (C_human* h : people) {
    h->GameDone();
    h->Release();
  }
  g_game->CloseMission();
  g_game->Done();
}
BENCHMARK(BM_TestActorsOverTheMission);

}  // namespace
