// The bookkeeping every person does each frame: its animation state asked
// again (the playing one is not restarted), the nearest walk node kept (a new
// search after 2 m or 5 s), the trail of recent positions and the collision
// volumes following the body. 100 persons walking 0.1 m a frame of 16 ms on a
// walk graph of 2 500 nodes (a 50 x 50 grid, 4 m apart). Beside it the late
// update of walking people, the player's controls on foot and at the wheel,
// the limb test each bullet runs and corpses settling.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/human/body_limbs.h"
#include "game/human/human.h"
#include "game/human/player.h"
#include "game/navigation/tree_klz.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/controls.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr int kHumanBenchGrid = 50;
constexpr int kHumanBenchPeople = 100;

// Person i of the crowd, 19 m apart in rows of ten (or at the place given): a
// model of the named joints, owned by the person, game-initialised.
C_human* NewBenchPerson(int i, std::initializer_list<const char*> joints,
                        const S_vector* at = nullptr) {
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  for (const char* part : joints) {
    Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_JOINT);
    joint->SetName(part);
    joint->LinkTo(model);
    joint->Release();
  }
  SetFramePos(model, at ? *at : S_vector(static_cast<float>(i % 10) * 19.0f, 0, (i / 10) * 19.0f));
  model->Update();
  auto* h = new C_human;
  h->SetFrame(model);
  h->SetOwnsFrame(1);
  h->GameInit();
  return h;
}

// A floor of 200 x 200 m as the mission's collision tree (with its
// moving-object grid), written to a folder of its own that the caller removes.
std::filesystem::path LoadBenchFloor(C_mission* mission) {
  namespace fs = std::filesystem;
  C_tree_klz_layout floor;
  floor.AddQuad({-10, 0, -10}, {-10, 0, 200}, {200, 0, 200}, {200, 0, -10}, 5u << 24);
  ByteWriter w;
  SerializeTreeKlz(floor.Build(8, 16), w);
  const fs::path dir =
      fs::temp_directory_path() / ("kavra_bench_human_" + std::to_string(::getpid()));
  fs::create_directories(dir / "missions" / "bench");
  std::ofstream(dir / "missions" / "bench" / "tree.klz", std::ios::binary)
      .write(reinterpret_cast<const char*>(w.Data().data()),
             static_cast<std::streamsize>(w.Size()));
  dtaSetDataRoot(dir.string());
  mission->collision_world.LoadTree("missions\\bench\\tree.klz", true);
  dtaResetAll();
  dtaSetDataRoot(".");
  return dir;
}

void BM_HumanFrameBookkeeping(benchmark::State& state) {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_walk_graph* graph = g_game->GetWalkGraph();
  for (int i = 0; i < kHumanBenchGrid; ++i)
    for (int j = 0; j < kHumanBenchGrid; ++j) graph->AddNode(i * 4.0f, 0, j * 4.0f, 1);
  for (uint32_t n = 0; n + 1 < graph->GetNodeCount(); ++n)
    if ((n + 1) % kHumanBenchGrid) graph->ToggleLink(n, n + 1);
  graph->SortByX();
  C_mission* mission = g_game->GetMission();

  std::vector<C_human*> people;
  for (int i = 0; i < kHumanBenchPeople; ++i) {
    C_human* h =
        NewBenchPerson(i, {"base", "back1", "back2", "neck", "r_hand", "l_hand", "notify"});
    h->anim.anim_state = 6;
    people.push_back(h);
  }
  for (auto _ : state) {
    mission->time_ms += 16;
    for (C_human* h : people) {
      Y3D_frame* f = h->GetFrame();
      S_vector p = f->GetPos();
      p.z = p.z > 190.0f ? 0.0f : p.z + 0.1f;
      SetFramePos(f, p);
      f->Update();
      h->anim.req_anim_state = 6;
      h->SetAnimState(0.0f, 1, 0);
      h->tracker.Update();
      h->trail.Add(h);
      h->UpdateVolumes();
    }
  }
  for (C_human* h : people) {
    h->GameDone();
    h->Release();
  }
  g_game->CloseMission();
  g_game->Done();
}
BENCHMARK(BM_HumanFrameBookkeeping);

// The whole late update of 100 people walking on a floor of 200 x 200 m:
// the speed ramp, the ground probe and body slide of the movement step, the
// placement and the volumes.
void BM_HumanLateUpdate(benchmark::State& state) {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_mission* mission = g_game->GetMission();
  const std::filesystem::path dir = LoadBenchFloor(mission);

  std::vector<C_human*> people;
  for (int i = 0; i < kHumanBenchPeople; ++i) {
    C_human* h = NewBenchPerson(i, {"base", "back1", "back2", "neck"});
    h->alive = 1;
    people.push_back(h);
  }
  for (auto _ : state) {
    mission->time_ms += 16;
    for (C_human* h : people) {
      if (h->pos.z > 190.0f) h->pos.z = 0.0f;
      h->MoveForward(false);
      h->UpdateLate(16);
    }
  }
  for (C_human* h : people) {
    h->GameDone();
    h->Release();
  }
  mission->collision_world.Clear();
  g_game->CloseMission();
  g_game->Done();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_HumanLateUpdate);

// The player's on-foot control with the fire key held and bare hands, and the
// aim point a firearm would take: the scene camera looks down a row of 100
// persons standing 1.5 m apart, whose volumes the line of sight meets but
// whose models (no visuals) it misses, so every search runs its 10 segments.
void BM_PlayerOnFoot(benchmark::State& state) {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_mission* mission = g_game->GetMission();
  const std::filesystem::path dir = LoadBenchFloor(mission);
  Y3D_scene* scene = g_game->GetScene();
  auto* view = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
  scene->SetCamera(view);
  view->LinkTo(scene->GetPrimarySector());
  view->Release();
  SetFramePos(view, S_vector(0.0f, 1.0f, -2.0f));
  view->Update();

  std::vector<C_human*> people;
  for (int i = 0; i < kHumanBenchPeople; ++i) {
    const S_vector at(0.0f, 0.0f, 1.5f * static_cast<float>(i + 1));
    people.push_back(NewBenchPerson(i, {"base", "back1", "back2", "neck"}, &at));
  }
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  auto* player = new C_player;
  player->SetFrame(model);
  player->SetOwnsFrame(1);  // its one reference goes with the player
  player->GameInit();
  mission->player = player;
  float held[kActionCount] = {};
  float pressed[kActionCount] = {};
  held[0] = held[12] = 1.0f;
  held[18] = 0.01f;
  S_vector sum(0.0f, 0.0f, 0.0f);
  for (auto _ : state) {
    mission->time_ms += 16;
    player->HandleInputOnFoot(16, held, pressed);
    sum += player->FindAimPoint(true);
  }
  benchmark::DoNotOptimize(sum);
  mission->player = nullptr;
  player->GameDone();
  player->Release();
  for (C_human* h : people) {
    h->GameDone();
    h->Release();
  }
  mission->collision_world.Clear();
  g_game->CloseMission();
  g_game->Done();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PlayerOnFoot);

// The least car the game binds, with one door and its seat mark, for the
// player to drive.
Y3D_frame* NewBenchCarModel() {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"visual", "DOOR0", "", S_vector(-0.9f, 0.65f, 0.1f),
                   S_vector(-0.05f, -0.3f, -0.9f), S_vector(0, 0.35f, 0)});
  parts.push_back({"dummy", "SM0", "", S_vector(-0.4f, 0.5f, -0.1f)});
  return fixtures::MakeTestCarModel("bench_car", parts);
}

// The player at the wheel, every frame: his actions go into the car's
// controls (throttle and brake in turns, steering on the analog second
// binding, the gear keys, the horn and the limiter tapped now and then), the
// HUD's instruments follow and the drive is logged. The car stands on the
// mission's floor, its engine running.
void BM_PlayerDriving(benchmark::State& state) {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_mission* mission = g_game->GetMission();
  const std::filesystem::path dir = LoadBenchFloor(mission);
  Y3D_scene* scene = g_game->GetScene();
  Y3D_frame* car_model = NewBenchCarModel();
  car_model->LinkTo(scene->GetPrimarySector());
  SetFramePos(car_model, S_vector(20.0f, 0.3f, 20.0f));
  car_model->Update();
  auto* car = new C_car;
  if (!car->SetFrame(car_model)) std::abort();
  car->SetOwnsFrame(1);
  car_model->Release();
  car->GameInit();
  car->vehicle.SetSoundsOn(false);
  car->vehicle.SetFuel(50.0f);

  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  model->SetName("bench_driver");
  auto* player = new C_player;
  player->SetFrame(model);
  player->SetOwnsFrame(1);  // its one reference goes with the player
  player->GameInit();
  player->alive = 1;
  mission->player = player;
  player->SitInCar(car, 0);
  if (player->GetCar() != car || player->move.move_state != kMoveSeated) std::abort();

  float held[kActionCount] = {};
  float pressed[kActionCount] = {};
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    mission->time_ms += 16;
    held[33] = (frame / 60) % 2 ? 0.8f : 0.0f;                      // throttle
    held[35] = (frame / 60) % 2 ? 0.0f : 0.3f;                      // brake
    held[38] = 0.5f + 0.5f * static_cast<float>((frame / 20) % 2);  // steering, analog
    held[49] = (frame % 120) < 10 ? 1.0f : 0.0f;                    // horn
    pressed[45] = frame % 90 == 0 ? 1.0f : 0.0f;                    // gear up
    pressed[47] = frame % 90 == 45 ? 1.0f : 0.0f;                   // gear down
    pressed[43] = frame % 300 == 0 ? 1.0f : 0.0f;                   // limiter
    player->HandleInputDriving(16, held, pressed);
  }
  benchmark::DoNotOptimize(car->vehicle.controls.throttle[0]);
  mission->player = nullptr;
  player->GameDone();
  player->Release();
  car->GameDone();
  car->Release();
  mission->collision_world.Clear();
  g_game->CloseMission();
  g_game->Done();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PlayerDriving);

// The limb test every bullet runs against a person it reaches: 100 standing
// bodies of the sixteen joints, each shot at its chest from 10 m with a
// slightly different aim, the nearest of the ten segments kept.
void BM_HumanLimbHitTest(benchmark::State& state) {
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  struct S_bench_joint {
    const char* name;
    S_vector at;
  };
  const S_bench_joint joints[] = {
      {"r_hand", {-0.45f, 0.9f, 0}}, {"r_elbow", {-0.4f, 1.15f, 0}},
      {"r_arm", {-0.2f, 1.45f, 0}},  {"r_foot", {-0.12f, 0.05f, 0}},
      {"r_shin", {-0.12f, 0.5f, 0}}, {"r_thigh", {-0.1f, 0.95f, 0}},
      {"l_hand", {0.45f, 0.9f, 0}},  {"l_elbow", {0.4f, 1.15f, 0}},
      {"l_arm", {0.2f, 1.45f, 0}},   {"l_foot", {0.12f, 0.05f, 0}},
      {"l_shin", {0.12f, 0.5f, 0}},  {"l_thigh", {0.1f, 0.95f, 0}},
      {"base", {0, 1.0f, 0}},        {"back1", {0, 1.1f, 0}},
      {"back3", {0, 1.4f, 0}},       {"neck", {0, 1.6f, 0}},
  };
  std::vector<Y3D_frame*> models;
  std::vector<S_body_limbs> bodies(kHumanBenchPeople);
  for (int i = 0; i < kHumanBenchPeople; ++i) {
    Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
    SetFramePos(model, S_vector(static_cast<float>(i % 10) * 3.0f, 0, (i / 10) * 3.0f));
    for (const S_bench_joint& j : joints) {
      Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_JOINT);
      joint->SetName(j.name);
      SetFramePos(joint, j.at);
      joint->LinkTo(model);
      joint->Release();
    }
    model->Update();
    bodies[static_cast<size_t>(i)].Build(model);
    models.push_back(model);
  }
  int hits = 0;
  int shot = 0;
  for (auto _ : state) {
    for (int i = 0; i < kHumanBenchPeople; ++i) {
      const S_vector target = models[static_cast<size_t>(i)]->GetWorldPos() +
                              S_vector(0.01f * static_cast<float>(shot % 7), 1.3f, 0);
      const S_vector from = target + S_vector(0, 0.2f, -10.0f);
      S_vector dir = target - from;
      dir.Normalize();
      hits += bodies[static_cast<size_t>(i)].HitTest(&from, &dir, 3.4e38f) != kPartNone;
      ++shot;
    }
  }
  benchmark::DoNotOptimize(hits);
  for (Y3D_frame* m : models) m->Release();
}
BENCHMARK(BM_HumanLimbHitTest);

// Ten corpses settling on the floor, a frame of 16 ms per iteration: each,
// lying 0.3 m above the floor, is fitted in the last pose of a death
// animation of 3 s and then moved down over a second; a corpse that has
// settled is lifted back and fitted again.
void BM_CorpsesSettling(benchmark::State& state) {
  constexpr int kCorpses = 10;
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_mission* mission = g_game->GetMission();
  const std::filesystem::path dir = LoadBenchFloor(mission);
  Y3D_writer anim("anim");
  anim.Root().Set("length", {3001}).Set("mode", {1});
  anim.Root()
      .Block("track", {"base"})
      .Set("pos", {0, 0.0f, 1.0f, 0.0f})
      .Set("pos", {3000, 0.0f, -0.4f, 0.0f});
  std::filesystem::create_directories(dir / "anims");
  std::ofstream(dir / "anims" / "die.y3d") << anim.Text();
  dtaSetDataRoot(dir.string());
  g_anim_cache.AddDir("anims");

  struct S_bench_joint {
    const char* name;
    S_vector at;
  };
  const S_bench_joint joints[] = {{"neck", {0, 0.1f, 0.8f}},
                                  {"r_foot", {0.2f, 0.1f, -0.8f}},
                                  {"l_foot", {-0.2f, 0.1f, -0.8f}},
                                  {"base", {0, 1.0f, 0}}};
  std::vector<C_human*> corpses;
  std::vector<S_vector> lying;
  for (int i = 0; i < kCorpses; ++i) {
    auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
    for (const S_bench_joint& j : joints) {
      Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_JOINT);
      joint->SetName(j.name);
      SetFramePos(joint, j.at);
      joint->LinkTo(model);
      model->AddPart(joint);
      joint->Release();
    }
    lying.push_back(S_vector(10.0f + 5.0f * static_cast<float>(i), 0.3f, 10.0f));
    SetFramePos(model, lying.back());
    model->Update();
    auto* h = new C_human;
    h->SetFrame(model);
    h->SetOwnsFrame(1);
    h->GameInit();
    h->alive = 0;
    h->anim.anim_file = "die.y3d";
    h->StartCorpseSettle();
    corpses.push_back(h);
  }
  int64_t fits = 0;
  for (auto _ : state) {
    mission->time_ms += 16;
    for (int i = 0; i < kCorpses; ++i) {
      C_human* h = corpses[static_cast<size_t>(i)];
      if (h->body.settle_words[0] < h->body.settle_words[1]) {
        h->StepCorpseSettle(16);
        continue;
      }
      Y3D_frame* f = h->GetFrame();
      SetFramePos(f, lying[static_cast<size_t>(i)]);
      f->Update();
      h->StartCorpseSettle();
      ++fits;
    }
  }
  state.counters["fits"] = static_cast<double>(fits);
  for (C_human* h : corpses) {
    h->GameDone();
    h->Release();
  }
  g_anim_cache.Clear();
  g_anim_cache.RemoveDir("anims");
  dtaResetAll();
  dtaSetDataRoot(".");
  mission->collision_world.Clear();
  g_game->CloseMission();
  g_game->Done();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CorpsesSettling);

}  // namespace
