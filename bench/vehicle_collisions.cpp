// The per-frame cost of a car pressing into a wall: the collision pass of its
// body (the collision box, four contact spheres, the wall's answer, denting a
// front panel of 400 vertices and the drive train's damage) and a dent alone
// with the part's once-per-frame health.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "game/navigation/collision_world.h"
#include "game/navigation/tree_klz.h"
#include "game/vehicle/tyre_table.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "tests/support/car_model.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

namespace fs = std::filesystem;

constexpr float kCrashWallZ = 20.0f;
constexpr int kCrashPanelGrid = 20;  // 20 x 20 vertices

// A flat panel across the car's front, in its own frame's x-y plane.
Y3D_mesh_object* CrashPanelMesh() {
  std::vector<S_y3d_vertex> v;
  for (int j = 0; j < kCrashPanelGrid; ++j)
    for (int i = 0; i < kCrashPanelGrid; ++i) {
      const float x = -0.9f + 1.8f * static_cast<float>(i) / (kCrashPanelGrid - 1);
      const float y = 0.3f + 0.7f * static_cast<float>(j) / (kCrashPanelGrid - 1);
      v.push_back({S_vector(x, y, 0.0f), S_vector(0, 0, 1), 0.0f, 0.0f});
    }
  auto* mesh = new Y3D_mesh();
  mesh->flags = 0;
  mesh->SetVertices(v.data(), static_cast<uint32_t>(v.size()));
  auto* group = new Y3D_face_group();
  constexpr int kCells = kCrashPanelGrid - 1;
  uint16_t* f = group->AllocFaces(kCells * kCells * 2);
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const auto a = static_cast<uint16_t>(j * kCrashPanelGrid + i);
      const auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + kCrashPanelGrid),
                 d = static_cast<uint16_t>(c + 1);
      const uint16_t tri[6] = {a, c, b, b, c, d};
      for (uint16_t k : tri) *f++ = k;
    }
  auto* material = new Y3D_material();
  group->SetMaterial(material);
  material->Release();
  mesh->AddFaceGroup(group);
  group->Release();
  mesh->Build();
  auto* object = new Y3D_mesh_object();
  object->SetMesh(mesh, 0);
  mesh->Release();
  return object;
}

// The bench car of bench/vehicle.cpp with a collision box, four contact
// spheres of 0.5 m at its corners and a deformable front panel.
Y3D_model* MakeCrashCar() {
  std::vector<fixtures::S_car_part> parts = fixtures::MinimalCarParts();
  parts.push_back({"dummy", "BODYCOLB0", "", S_vector(0, 0.65f, 0), S_vector(-0.9f, -0.35f, -2.1f),
                   S_vector(0.9f, 0.35f, 2.1f)});
  const S_vector half(0.5f, 0.5f, 0.5f);
  const char* spheres[] = {"SPH0", "SPH1", "SPH2", "SPH3"};
  const float sx[] = {-0.4f, 0.4f, -0.4f, 0.4f}, sz[] = {1.6f, 1.6f, -1.6f, -1.6f};
  for (int i = 0; i < 4; ++i)
    parts.push_back({"dummy", spheres[i], "BODYCOLB0", S_vector(sx[i], 0, sz[i]), -half, half});
  Y3D_model* model = fixtures::MakeTestCarModel("crash", parts);
  // The deformable panel has a mesh of its own.
  auto* panel = static_cast<Y3D_visual*>(Y3DNewFrame(Y3DFRAME_VISUAL));
  Y3D_mesh_object* mesh = CrashPanelMesh();
  panel->SetMeshObject(mesh);
  mesh->Release();
  panel->SetUserText("[DEFORM BODY]");
  panel->SetName("crash.PANEL");
  SetFramePos(panel, S_vector(0, 0, 2.1f));
  panel->LinkTo(model);
  model->AddPart(panel);
  panel->Release();
  return model;
}

// A mission whose collision tree is a floor and a wall across it at
// kCrashWallZ, and the crash car bound and standing just into the wall.
struct CrashYard {
  fs::path dir;
  std::unique_ptr<C_vehicle> car;
  Y3D_model* model = nullptr;

  CrashYard() {
    g_y3d_driver = Y3DGetDriver();
    g_game->Init();
    C_tree_klz_layout b;
    b.AddQuad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50});
    b.AddQuad({-10, 0, kCrashWallZ}, {-10, 3, kCrashWallZ}, {10, 3, kCrashWallZ},
              {10, 0, kCrashWallZ});
    ByteWriter w;
    SerializeTreeKlz(b.Build(8, 16), w);
    dir = fs::temp_directory_path() / ("kavra_bench_crash_" + std::to_string(::getpid()));
    fs::create_directories(dir / "missions" / "crash");
    std::ofstream(dir / "missions" / "crash" / "tree.klz", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.Data().data()),
               static_cast<std::streamsize>(w.Size()));
    dtaSetDataRoot(dir.string());
    C_collision_world& world = g_game->GetMission()->collision_world;
    world.LoadTree("missions\\crash\\tree.klz", true);
    dtaResetAll();
    dtaSetDataRoot(".");
    if (!world.Tree()) std::abort();

    InstallTyreTable({});
    model = MakeCrashCar();
    model->LinkTo(g_game->GetScene()->GetPrimarySector());
    SetFramePos(model, S_vector(0, 0.3f, kCrashWallZ - 2.0f));  // 0.1 m into the wall
    model->Update();
    car = std::make_unique<C_vehicle>();
    if (!car->BindModel(model) || car->damage.deform_parts.empty() ||
        car->collisions.coll_nodes.empty())
      std::abort();
    car->SetSoundsOn(false);
    car->GameInit();
    for (S_deform_part& part : car->damage.deform_parts) {
      part.divisor = 1e6f;
      part.threshold = 10.0f;
      part.max_health = 100.0f;
      part.limit[0] = part.limit[1] = part.limit[2] = 0.3f;
    }
  }
  ~CrashYard() {
    car->GameDone();
    car.reset();
    model->LinkTo(nullptr);
    model->Release();
    FreeTyreTable();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A new frame: the once-per-frame marks cleared, the body whole again.
  void NewFrame() {
    S_vehicle_damage_state& g = car->damage;
    for (S_deform_part& part : g.deform_parts) {
      part.flags = 0;
      part.health = part.max_health;
    }
    g.damage_word = 0;
    g.engine_health = g.engine_max_health;
    g.gearbox_health = g.gearbox_max_health;
  }
};

CrashYard& TheCrashYard() {
  static CrashYard yard;
  return yard;
}

// The car's collision pass as the last sub-step of a frame runs it: the body
// came 0.3 m toward the wall at 6 m/s and presses 0.1 m into it.
void BM_CarCollisionPass(benchmark::State& state) {
  CrashYard& yard = TheCrashYard();
  C_vehicle& v = *yard.car;
  S_vehicle_motion_state& m = v.motion;
  const S_matrix now = v.model->GetWorldMatrix();
  S_matrix before = now;
  before.m[3][2] -= 0.3f;
  int contacts = 0;
  for (auto _ : state) {
    yard.NewFrame();
    m.prev_body_matrix = before;
    m.velocity = S_vector(0, 0, 6.0f);
    m.spin = S_vector(0, 0, 0);
    m.max_impulse = 0.0f;
    S_vector push_static(0, 0, 0), push_moving(0, 0, 0), largest(0, 0, 0);
    contacts += v.CollideParts(v.collisions.coll_nodes, push_static, push_moving, m.max_impulse,
                               largest, m.body_test, 28)
                    ? 1
                    : 0;
  }
  if (contacts == 0) state.SkipWithError("the car never touched the wall");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarCollisionPass);

// One dent into the front panel with its once-per-frame health loss.
void BM_CarDeform(benchmark::State& state) {
  CrashYard& yard = TheCrashYard();
  C_vehicle& v = *yard.car;
  const S_vector point = S_vector(0.3f, 0.6f, 2.1f) * v.model->GetWorldMatrix();
  int step = 0;
  for (auto _ : state) {
    yard.NewFrame();
    v.Deform(point, S_vector(0, 0, -1), 0.45f, 5000.0f, 0, nullptr);
    if (++step % 200 == 0) v.RestoreBody(false);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarDeform);

}  // namespace
