// Baselines for the 3D engine layer: building and updating a hierarchy of
// 10,000 frames, and scene ray tests against 100,000 triangles (a mission's
// scene; a frame's budget is 16 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/y3d.h"

namespace {

// Times three jobs of the engine layer: building a frame tree from nothing, moving the leaves of a
// standing one, and casting rays into a scene of small meshes. Tree and RayScene build their data
// in the constructor and let it go in the destructor by releasing the top frame. The first
// benchmark does both inside its timed loop, while the other two build before it, so their setup
// is not measured.
constexpr int kGroups = 100;
constexpr int kPerGroup = 100;  // 10,000 frames

struct Tree {
  Y3D_frame* root = nullptr;
  std::vector<Y3D_frame*> leaves;

  explicit Tree(Y3D_driver* d) {
    root = d->CreateFrame(Y3DFRAME_DUMMY);
    for (int g = 0; g < kGroups; ++g) {
      Y3D_frame* group = d->CreateFrame(Y3DFRAME_DUMMY);
      group->LinkTo(root);
      SetFramePos(group, S_vector(float(g), 0, 0));
      for (int i = 0; i < kPerGroup; ++i) {
        Y3D_frame* f = d->CreateFrame(Y3DFRAME_DUMMY);
        f->LinkTo(group);
        SetFramePos(f, S_vector(0, float(i), 0));
        f->box.max = S_vector(0.5f, 0.5f, 0.5f);
        leaves.push_back(f);
        // The link to the group keeps the frame alive from here on, so the pointers in leaves are
        // borrowed and hold until the root is released.
        f->Release();
      }
      group->Release();
    }
  }
  ~Tree() { root->Release(); }
};

void BM_CreateLinkUpdate10k(benchmark::State& state) {
  Y3D_driver* d = Y3DGetDriver();
  for (auto _ : state) {
    Tree t(d);
    t.root->Update();
    benchmark::DoNotOptimize(t.leaves.back()->world_matrix);
  }
  // Counts the leaves alone, without the root and the 100 groups.
  state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
  d->Release();
}
BENCHMARK(BM_CreateLinkUpdate10k)->Unit(benchmark::kMillisecond);

void BM_MoveAndUpdate10k(benchmark::State& state) {
  Y3D_driver* d = Y3DGetDriver();
  Tree t(d);
  t.root->Update();
  float x = 0;
  for (auto _ : state) {
    // Serves as offset and angle at once, and grows each pass so that no leaf keeps its old
    // transform.
    x += 0.01f;
    for (Y3D_frame* f : t.leaves) {
      SetFramePos(f, S_vector(x, f->pos.y, 0));
      SetFrameRot(f, S_quat::Make(S_vector(0, 1, 0), x));
    }
    t.root->Update();
    t.root->UpdateHRBoundVol();
    benchmark::DoNotOptimize(t.root->hr_box);
  }
  state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
  d->Release();
}
BENCHMARK(BM_MoveAndUpdate10k)->Unit(benchmark::kMillisecond);

// 400 visuals of 250 triangles each: terrain patches in a 20 x 20 grid.
struct RayScene {
  Y3D_scene* scene = nullptr;
  static constexpr int kPatches = 20;
  static constexpr int kCells = 125;  // 2 triangles a cell, 250 a patch

  explicit RayScene(Y3D_driver* d) {
    scene = static_cast<Y3D_scene*>(d->CreateFrame(Y3DFRAME_SCENE));
    Y3D_material* mat = d->CreateMaterial();
    for (int px = 0; px < kPatches; ++px)
      for (int pz = 0; pz < kPatches; ++pz) {
        std::vector<S_y3d_vertex> v;
        std::vector<uint16_t> idx;
        for (int c = 0; c < kCells; ++c) {
          // Cells lie 25 across and 5 deep, so a patch fills the 10 x 10 spacing of the grid: cell
          // 31 is column 6, row 1, at x 2.4 and z 2.
          float x0 = float(c % 25) * 0.4f, z0 = float(c / 25) * 2.0f;
          float h = float((c * 7 + px * 3 + pz) % 5) * 0.1f;
          uint16_t base = static_cast<uint16_t>(v.size());
          for (int k = 0; k < 4; ++k)
            v.push_back({S_vector(x0 + ((k & 1) ? 0.4f : 0), h, z0 + ((k & 2) ? 2.0f : 0)),
                         S_vector(0, 1, 0), 0, 0});
          // Corners are numbered with bit 0 for far x and bit 1 for far z; both triangles share
          // the diagonal 1-2 and wind the same way. Cells share no vertices, so a patch has 500,
          // well within 16-bit indices.
          for (uint16_t i : {0, 2, 1, 1, 2, 3}) idx.push_back(static_cast<uint16_t>(base + i));
        }
        Y3D_face_group* g = d->CreateFaceGroup();
        std::copy(idx.begin(), idx.end(), g->AllocFaces(static_cast<uint32_t>(idx.size() / 3)));
        g->SetMaterial(mat);
        Y3D_mesh* m = d->CreateMesh();
        m->SetVertices(v.data(), static_cast<uint32_t>(v.size()));
        m->AddFaceGroup(g);
        m->Build();
        Y3D_mesh_object* mo = d->CreateMeshObject();
        mo->SetMesh(m, 0);
        Y3D_visual* vis = d->CreateVisual(Y3DVISUAL_OBJECT);
        vis->SetMeshObject(mo);
        SetFramePos(vis, S_vector(float(px) * 10, 0, float(pz) * 10));
        vis->LinkTo(scene->GetPrimarySector());
        for (Y3D_object* o : std::initializer_list<Y3D_object*>{vis, mo, m, g}) o->Release();
      }
    // Released after the loop because all the patches share it.
    mat->Release();
    scene->Update();
  }
  ~RayScene() { scene->Release(); }
};

void BM_RayTest100kTriangles(benchmark::State& state) {
  Y3D_driver* d = Y3DGetDriver();
  RayScene rs(d);
  uint32_t seed = 1;
  auto next = [&seed] {
    // Unsigned wrap-around is intended; the fixed seed repeats the same shots each run. The first
    // step gives 2745024, whose upper bits are 41, so about 0.00125.
    seed = seed * 214013u + 2531011u;
    return float((seed >> 16) & 0x7fff) / 32767.0f;
  };
  int hits = 0;
  for (auto _ : state) {
    // A shot from above at a random place of the 200 x 200 m ground.
    S_vector from(next() * 200, 10, next() * 200);
    // Falls 20 from a height of 10, so it reaches y 0 halfway, at most 1 m aside on each axis.
    S_vector dir(next() * 4 - 2, -20, next() * 4 - 2);
    S_y3d_ray_hit hit;
    hits += rs.scene->RayTest(from, dir, nullptr, 0, &hit) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_share"] = double(hits) / double(state.iterations());
  d->Release();
}
BENCHMARK(BM_RayTest100kTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace
