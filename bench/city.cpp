// A city frame: N people walking and N cars driving (throttle and steering,
// wheels on the collision world) in one mission whose scene has 16 sectors,
// each with a yard nested in it; each iteration is the whole mission tick of
// 16 ms. People and cars start in square crowds 10 m apart, so each has about
// as many neighbours whatever N is. The counter "per_pair" is the CPU time of
// one person and one car: it stays flat as N grows when every per-actor
// search asks an index rather than walking the scene or the actor list.
// Models are minimal: people of four joints, cars of the parts a car binds
// with. "cars_moving" and "people_walked" say that they drive and walk.
// BM_CityFrameWithPolice makes every person a police suspect with a gun in
// hand and a car of his own on a road grid: the police's red-light check and
// pass run for each, and "police_calls" says that they were called.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/city/police_manager.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/navigation/tree_klz.h"
#include "game/vehicle/car.h"
#include "game/vehicle/tyre_table.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "tests/game/city/road_fixture.h"
#include "tests/support/car_model.h"

namespace {

namespace fs = std::filesystem;

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr float kCityHalf = 400.0f;    // an 800 m square floor
constexpr float kCityQuad = 10.0f;     // in quads of 10 m
constexpr int kCitySectors = 4;        // 4 x 4 sectors of 200 m, each with a yard inside
constexpr float kCitySpacing = 10.0f;  // between neighbours in a crowd

struct City {
  fs::path dir;
  std::vector<Y3D_frame*> sectors;
  std::vector<C_human*> people;
  std::vector<C_car*> cars;
  Y3D_camera* camera = nullptr;
  C_mission* mission = nullptr;
  int columns = 1;  // of the square crowds
  std::vector<int> car_started;  // the frame each car last started from the south edge

  explicit City(int n) {
    while (columns * columns < n) ++columns;
    dtaResetAll();
    if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
    g_game->Init();
    mission = g_game->GetMission();
    Y3D_scene* scene = g_game->GetScene();
    AddSectors(scene);
    camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
    camera->LinkTo(scene->GetPrimarySector());
    scene->SetCamera(camera);
    SetFramePos(camera, S_vector(0.0f, 2.0f, -kCityHalf));
    camera->Update();
    mission->fresh_load = 1;
    if (!mission->GameInit()) std::abort();
    LoadFloor();
    InstallTyreTable({});  // the built-in tyre only

    for (int i = 0; i < n; ++i) {
      Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
      for (const char* part : {"base", "back1", "back2", "neck"}) {
        Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_JOINT);
        joint->SetName(part);
        joint->LinkTo(model);
        joint->Release();
      }
      model->LinkTo(scene->GetPrimarySector());
      SetFramePos(model, PersonStart(i));
      model->Update();
      auto* h = new C_human;
      h->SetFrame(model);
      h->SetOwnsFrame(1);  // the model's one reference goes with the person
      mission->AddActor(h);
      h->alive = 1;
      people.push_back(h);
    }
    for (int i = 0; i < n; ++i) {
      Y3D_model* model = fixtures::MakeTestCarModel(("car" + std::to_string(i)).c_str(),
                                                    fixtures::MinimalCarParts());
      model->LinkTo(scene->GetPrimarySector());
      SetFramePos(model, CarStart(i));
      model->Update();
      auto* car = new C_car;
      if (!car->SetFrame(model)) std::abort();
      car->SetOwnsFrame(1);
      mission->AddActor(car);
      StartEngine(car);
      cars.push_back(car);
      car_started.push_back(0);
    }
  }

  ~City() {
    mission->GameDone();
    ReleaseScene();
    FreeTyreTable();
    g_game->CloseMission();
    g_game->Done();
    dtaResetAll();
    dtaSetDataRoot(".");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void ReleaseScene() {
    Y3D_scene* scene = g_game->GetScene();
    scene->SetCamera(nullptr);
    camera->LinkTo(nullptr);
    camera->Release();
    for (Y3D_frame* s : sectors) {
      s->LinkTo(nullptr);
      s->Release();
    }
  }

  // Sectors side by side over the floor, each with a nested sector (a yard)
  // in its middle, so a walk across the city changes sector now and then.
  // Their frames stand at the origin, their boxes in world coordinates.
  void AddSectors(Y3D_scene* scene) {
    const float size = 2.0f * kCityHalf / kCitySectors;
    for (int i = 0; i < kCitySectors; ++i)
      for (int j = 0; j < kCitySectors; ++j) {
        const float x = -kCityHalf + size * static_cast<float>(i);
        const float z = -kCityHalf + size * static_cast<float>(j);
        Y3D_frame* s = Y3DNewFrame(Y3DFRAME_SECTOR);
        s->SetName(("sector" + std::to_string(i * kCitySectors + j)).c_str());
        s->box.min = S_vector(x, -20.0f, z);
        s->box.max = S_vector(x + size, 80.0f, z + size);
        s->LinkTo(scene->GetPrimarySector());
        sectors.push_back(s);
        Y3D_frame* yard = Y3DNewFrame(Y3DFRAME_SECTOR);
        yard->SetName(("yard" + std::to_string(i * kCitySectors + j)).c_str());
        yard->box.min = S_vector(x + size * 0.5f - 20.0f, -5.0f, z + size * 0.5f - 20.0f);
        yard->box.max = S_vector(x + size * 0.5f + 20.0f, 20.0f, z + size * 0.5f + 20.0f);
        yard->LinkTo(s);
        yard->Release();
      }
    scene->Update();
  }

  // The floor as the mission's collision tree (with its moving-object grid).
  void LoadFloor() {
    C_tree_klz_layout b;
    for (float x = -kCityHalf; x < kCityHalf; x += kCityQuad)
      for (float z = -kCityHalf; z < kCityHalf; z += kCityQuad)
        b.AddQuad({x, 0, z}, {x, 0, z + kCityQuad}, {x + kCityQuad, 0, z + kCityQuad},
                  {x + kCityQuad, 0, z});
    ByteWriter w;
    SerializeTreeKlz(b.Build(8, 16), w);
    dir = fs::temp_directory_path() / ("kavra_bench_city_" + std::to_string(::getpid()));
    fs::create_directories(dir / "missions" / "bench");
    std::ofstream(dir / "missions" / "bench" / "tree.klz", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.Data().data()),
               static_cast<std::streamsize>(w.Size()));
    dtaSetDataRoot(dir.string());
    mission->collision_world.LoadTree("missions\\bench\\tree.klz", true);
    dtaSetDataRoot(".");
    if (!mission->collision_world.Tree()) std::abort();
  }

  // People walk north in a square crowd on the west half, cars drive north
  // in one on the east half; both start in the south. However many they are,
  // each has about as many neighbours.
  S_vector PersonStart(int i) const {
    return S_vector(-kCityHalf + 20.0f + kCitySpacing * static_cast<float>(i % columns), 0.0f,
                    -kCityHalf + 20.0f + kCitySpacing * static_cast<float>(i / columns));
  }
  S_vector CarStart(int i) const {
    return S_vector(20.0f + kCitySpacing * static_cast<float>(i % columns), 0.3f,
                    -kCityHalf + 20.0f + kCitySpacing * static_cast<float>(i / columns));
  }
  static void StartEngine(C_car* car) {
    C_vehicle& v = car->vehicle;
    v.SetSoundsOn(false);
    v.SetFuel(50.0f);
    v.SetEngineOn(true, true);
    v.controls.driver_present = 1;
  }

  // The controls of a frame: people keep walking (turning now and then), cars
  // keep a steady throttle with the steering swinging gently; whoever reaches
  // the north edge starts again in the south.
  void Controls(int frame) {
    for (size_t i = 0; i < people.size(); ++i) {
      C_human* h = people[i];
      Y3D_frame* f = h->GetFrame();
      const S_vector at = f->GetWorldPos();
      if (at.z > kCityHalf - 20.0f || at.x < -kCityHalf + 5.0f || at.x > -5.0f) {
        // Back to the south edge, in the primary sector (placed anew at once).
        f->LinkTo(g_game->GetScene()->GetPrimarySector());
        SetFramePos(f, PersonStart(static_cast<int>(i)));
        f->Update();
        h->pos = f->GetPos();
        h->dir = S_vector(0, 0, 1);
      }
      // Mostly straight on, now and then a little left or right.
      const int phase = (frame + static_cast<int>(i) * 7) % 240;
      if (phase >= 100 && phase < 110)
        h->MoveForwardLeft(false);
      else if (phase >= 220 && phase < 230)
        h->MoveForwardRight(false);
      else
        h->MoveForward(false);
    }
    for (size_t i = 0; i < cars.size(); ++i) {
      C_car* car = cars[i];
      C_vehicle& v = car->vehicle;
      const S_vector& at = v.motion.position;
      if (at.z > kCityHalf - 40.0f || at.x < 5.0f || at.x > kCityHalf - 5.0f) {
        v.SyncToFrame(0);
        SetFramePos(v.model, CarStart(static_cast<int>(i)));
        v.model->Update();
        v.Restart(0.0f, false);
        StartEngine(car);
        car_started[i] = frame;
      }
      // A car parked at the start goes idle after its first frame; its
      // driver's pedal wakes it.
      if (car->GetMode() == kModeIdle) car->SetMode(kModeActive);
      const int phase = (frame + static_cast<int>(i) * 13) % 180;
      v.SetBrake(0.0f);
      v.SetThrottle(0.6f);
      v.SetSteering(phase < 90 ? 0.05f : -0.05f);
    }
  }
};

void BM_CityFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  City city(n);
  int frame = 0;
  for (; frame < 300; ++frame) {  // five seconds: under way
    city.Controls(frame);
    city.mission->Tick(16);
  }
  std::vector<S_vector> before;
  for (C_human* h : city.people) before.push_back(h->GetFrame()->GetWorldPos());
  for (auto _ : state) {
    city.Controls(frame++);
    city.mission->Tick(16);
  }
  // What a player would see: the cars under way and the people on foot. A
  // crowd reaches the north edge together and starts again from rest, so a
  // car set up again in the last two seconds counts as under way.
  int moving = 0, walked = 0;
  for (size_t i = 0; i < city.cars.size(); ++i)
    moving += city.cars[i]->vehicle.motion.speed > 1.0f || frame - city.car_started[i] < 125;
  for (size_t i = 0; i < city.people.size(); ++i)
    walked += (city.people[i]->GetFrame()->GetWorldPos() - before[i]).Length() > 0.1f ? 1 : 0;
  state.counters["cars_moving"] = moving;
  state.counters["people_walked"] = walked;
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityFrame)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

// The same frame with every car looking 8 m ahead of where it goes (as a
// computer driver does) after the tick: each sweep asks the actors near it.
void BM_CityFrameWithSweeps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  City city(n);
  int frame = 0;
  for (; frame < 300; ++frame) {
    city.Controls(frame);
    city.mission->Tick(16);
  }
  int64_t sweeps = 0, hits = 0;
  for (auto _ : state) {
    city.Controls(frame++);
    city.mission->Tick(16);
    for (C_car* car : city.cars) {
      const S_vehicle_motion_state& m = car->vehicle.motion;
      S_vector ahead = m.axis_forward * 8.0f;
      S_vector point;
      C_actor* hit = nullptr;
      if (car->TestActors(m.position, ahead, 1.5f, &point, &hit)) ++hits;
      ++sweeps;
    }
  }
  state.counters["hits_per_sweep"] = sweeps ? double(hits) / double(sweeps) : 0.0;
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityFrameWithSweeps)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

// The same frame with the police on: every person a suspect holding a gun,
// each with a car, on a road grid of 50 m blocks with lit junctions.
void BM_CityFrameWithPolice(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  City city(n);
  traffic_test::RoadBuilder roads;
  constexpr int kBlocks = 16;
  constexpr float kBlock = 50.0f;
  std::vector<uint16_t> nodes;
  for (int z = 0; z <= kBlocks; ++z)
    for (int x = 0; x <= kBlocks; ++x)
      nodes.push_back(roads.Node(-kCityHalf + x * kBlock, -kCityHalf + z * kBlock));
  const auto at = [&](int x, int z) { return nodes[static_cast<size_t>(z * (kBlocks + 1) + x)]; };
  for (int z = 0; z <= kBlocks; ++z)
    for (int x = 0; x <= kBlocks; ++x) {
      const float px = -kCityHalf + x * kBlock, pz = -kCityHalf + z * kBlock;
      if (x < kBlocks) roads.Chain(at(x, z), at(x + 1, z), {{px + 10, pz}, {px + 25, pz}, {px + 40, pz}});
      if (z < kBlocks) roads.Chain(at(x, z), at(x, z + 1), {{px, pz + 10}, {px, pz + 25}, {px, pz + 40}});
    }
  for (S_road_node& node : roads.g.nodes) node.extra_12 = 1.0f;
  roads.Finish();
  *g_game->GetRoadGraph() = roads.g;
  C_police_manager& police = *city.mission->GetPoliceManager();
  police.Reset();
  police.active = 1;
  for (int i = 0; i < n; ++i) {
    city.people[static_cast<size_t>(i)]->inventory.hand.item = 12;
    police.AddSuspect(city.people[static_cast<size_t>(i)]);
    police.SetSuspectCar(city.people[static_cast<size_t>(i)], city.cars[static_cast<size_t>(i)]);
  }
  int frame = 0;
  for (; frame < 300; ++frame) {
    city.Controls(frame);
    city.mission->Tick(16);
  }
  const int32_t calls_before = police.dispatches;
  for (auto _ : state) {
    city.Controls(frame++);
    city.mission->Tick(16);
  }
  state.counters["police_calls"] = police.dispatches - calls_before;
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  police.Reset();
  g_game->GetRoadGraph()->Clear();
}
BENCHMARK(BM_CityFrameWithPolice)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ---- police units
// The police's disposal list holding every car of the city (standing, shown
// and within 150 m of the camera, which stands amid them: all are kept) with
// the disposal pass run every frame instead of every 913 ms, and the
// spawned-car list full. "units_kept" says that none went; "per_pair" stays
// flat when the pass asks each unit once and finds who rides a car in one
// walk of the actors.
namespace {

void BM_CityFrameWithPoliceUnits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  City city(n);
  C_police_manager& police = *city.mission->GetPoliceManager();
  police.Reset();
  police.active = 1;
  // The camera amid the cars, each car within 150 m of it and standing.
  const float side = 8.0f;
  for (int i = 0; i < n; ++i) {
    C_car* car = city.cars[static_cast<size_t>(i)];
    SetFramePos(car->GetFrame(), S_vector(side * static_cast<float>(i % city.columns), 0.3f,
                                          side * static_cast<float>(i / city.columns)));
    car->GetFrame()->Update();
    car->SetSpeed(0.0f, 1);
    police.AddDisposableActor(car);
  }
  const float mid = side * static_cast<float>(city.columns - 1) * 0.5f;
  SetFramePos(city.camera, S_vector(mid, 2.0f, mid));
  city.camera->Update();
  for (int i = 0; i < 5 && i < n; ++i) police.AddSpawnedActor(city.cars[static_cast<size_t>(i)]);
  for (int frame = 0; frame < 30; ++frame) city.mission->Tick(16);
  for (auto _ : state) {
    police.timer_b.accumulated = police.timer_b.period;
    city.mission->Tick(16);
  }
  state.counters["units_kept"] = static_cast<double>(police.disposable.size());
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  police.disposable.clear();
  police.spawned.clear();
  police.Reset();
}
BENCHMARK(BM_CityFrameWithPoliceUnits)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

}  // namespace
// ---- end of police units
