// The per-frame cost of loose objects on a floor, grown from 10 to 500 in one
// scene: every crate awake and sliding, each stepped and late-stepped as the
// mission does (line queries against the floor and the other crates, the
// moving-object grid re-filed); likewise bottles in flight and falling
// shards. The cost per object should stay flat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"
#include "game/objects/bottle.h"
#include "game/objects/loose_objects.h"
#include "game/objects/phys_object.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_types.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

namespace fs = std::filesystem;

// A mission whose collision tree is a floor 200 m across.
struct CrateYard {
  fs::path dir;

  CrateYard() {
    g_y3d_driver = Y3DGetDriver();
    g_game->Init();
    C_tree_klz_layout b;
    b.AddQuad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    ByteWriter w;
    SerializeTreeKlz(b.Build(8, 16), w);
    dir = fs::temp_directory_path() / ("kavra_bench_crates_" + std::to_string(::getpid()));
    fs::create_directories(dir / "missions" / "crates");
    std::ofstream(dir / "missions" / "crates" / "tree.klz", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.Data().data()),
               static_cast<std::streamsize>(w.Size()));
    dtaSetDataRoot(dir.string());
    g_game->GetMission()->collision_world.LoadTree("missions\\crates\\tree.klz", true);
    dtaResetAll();
    dtaSetDataRoot(".");
    if (!g_game->GetMission()->collision_world.Tree()) std::abort();
  }
  ~CrateYard() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

CrateYard& TheCrateYard() {
  static CrateYard yard;
  return yard;
}

// n crates of 0.5 m on a square lattice 8 m apart (as many to a grid cell
// whatever n is), resting on the floor.
std::vector<C_phys_object*> MakeCrates(int n) {
  Y3D_scene* scene = g_game->GetScene();
  std::vector<C_phys_object*> crates;
  for (int i = 0; i < n; ++i) {
    Y3D_frame* f = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
    f->box.min = S_vector(-0.25f, -0.25f, -0.25f);
    f->box.max = S_vector(0.25f, 0.25f, 0.25f);
    f->LinkTo(scene->GetPrimarySector());
    f->Release();
    SetFramePos(f, S_vector(-90.0f + 8.0f * static_cast<float>(i % 23), 0.25f,
                            -90.0f + 8.0f * static_cast<float>(i / 23)));
    f->Update();
    auto* c = new C_phys_object;
    if (!c->SetFrame(f)) std::abort();
    S_rb_box_params p;
    p.mass = 20.0f;
    p.velocity = S_vector(0.5f, 0, 0);
    p.friction = 0.45f;
    c->UpdateBoundVolume(p);
    c->GameInit();
    crates.push_back(c);
  }
  return crates;
}

void BM_RigidBodyFrame(benchmark::State& state) {
  TheCrateYard();
  const int n = static_cast<int>(state.range(0));
  std::vector<C_phys_object*> crates = MakeCrates(n);
  C_collision_world& world = g_game->GetMission()->collision_world;
  for (auto _ : state) {
    for (C_phys_object* c : crates) {
      // Kept sliding so that every crate is simulated every frame.
      c->velocity = S_vector(0.5f, 0, 0);
      c->rest_time = 0.0f;
      c->still_ms = 0;
      c->Update(33);
      c->UpdateLate(33);
    }
    world.EndFrame();  // as the mission's frame ends
  }
  for (C_phys_object* c : crates) {
    c->GameDone();
    c->Release();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RigidBodyFrame)->Arg(10)->Arg(100)->Arg(500);

// n bottles on the same lattice, kept in flight a metre above the floor:
// each frame a line query against the floor and the other bottles' spheres.
void BM_ThrownObjectFrame(benchmark::State& state) {
  TheCrateYard();
  const int n = static_cast<int>(state.range(0));
  Y3D_scene* scene = g_game->GetScene();
  std::vector<C_bottle*> bottles;
  for (int i = 0; i < n; ++i) {
    Y3D_frame* f = g_y3d_driver->CreateFrame(Y3DFRAME_DUMMY);
    f->box.min = S_vector(-0.04f, 0.0f, -0.04f);
    f->box.max = S_vector(0.04f, 0.25f, 0.04f);
    f->LinkTo(scene->GetPrimarySector());
    f->Release();
    auto* b = new C_bottle;
    if (!b->SetFrame(f)) std::abort();
    b->GameInit();
    bottles.push_back(b);
  }
  C_collision_world& world = g_game->GetMission()->collision_world;
  const S_vector along(3.0f, 0.0f, 0.0f);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      C_bottle* b = bottles[static_cast<size_t>(i)];
      b->pos = S_vector(-90.0f + 8.0f * static_cast<float>(i % 23), 1.0f,
                        -90.0f + 8.0f * static_cast<float>(i / 23));
      b->Throw(&along);
      b->Update(33);
      b->UpdateLate(33);
    }
    world.EndFrame();
  }
  for (C_bottle* b : bottles) {
    b->GameDone();
    b->Release();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ThrownObjectFrame)->Arg(10)->Arg(100)->Arg(500);

// The shards of n small panes (two each) falling: a ground probe when a fall
// starts, a move and a turn every frame.
void BM_ShardFrame(benchmark::State& state) {
  TheCrateYard();
  const int n = static_cast<int>(state.range(0));
  C_loose_objects loose;
  loose.Init(5);
  Y3D_scene* scene = g_game->GetScene();
  for (int i = 0; i < n; ++i) {
    Y3D_visual* pane = g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT);
    Y3D_material* m = g_y3d_driver->CreateMaterial();
    Y3D_face_group* g = g_y3d_driver->CreateFaceGroup();
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    std::copy(faces, faces + 6, g->AllocFaces(2));
    g->SetMaterial(m);
    const S_vector nz(0, 0, -1);
    const S_y3d_vertex v[4] = {{{-0.1f, -0.1f, 0}, nz, 0, 0}, {{0.1f, -0.1f, 0}, nz, 1, 0},
                               {{0.1f, 0.1f, 0}, nz, 1, 1}, {{-0.1f, 0.1f, 0}, nz, 0, 1}};
    Y3D_mesh* mesh = g_y3d_driver->CreateMesh();
    mesh->SetVertices(v, 4);
    mesh->AddFaceGroup(g, 0);
    mesh->Build();
    Y3D_mesh_object* mo = g_y3d_driver->CreateMeshObject();
    mo->SetMesh(mesh, 0);
    pane->SetMeshObject(mo, 0);
    for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, m}) o->Release();
    pane->LinkTo(scene->GetPrimarySector());
    pane->Release();
    SetFramePos(pane, S_vector(-90.0f + 8.0f * static_cast<float>(i % 23), 50.0f,
                               -90.0f + 8.0f * static_cast<float>(i / 23)));
    pane->Update();
    loose.Add(pane, nullptr, nullptr, 0);
  }
  for (auto _ : state) {
    // Kept high and falling, so every shard moves every frame.
    for (S_shard_group& group : loose.active_groups)
      for (S_shard_piece& p : group.pieces) {
        SetFramePos(p.frame, S_vector(p.frame->pos.x, 50.0f, p.frame->pos.z));
        p.velocity = S_vector(0, -1, 0);
        p.ground_known = 0;
      }
    loose.Tick(33);
  }
  loose.Done();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ShardFrame)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
