// The enemy's per-frame tick: the head pose, the memory's refresh, the sight
// pass (a candidate scan through the sight index once a second, one line test
// per observed person every 167 ms or more, the body search every 2 s), the
// noise list and a program waiting in a loop. Enemies stand 15 m apart in
// rows, looking 50 m (sight 0.25); the crowd grows from 10 to 500 in one
// scene, and the cost per enemy should stay flat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/ai/enemy.h"
#include "game/framework/engine_handles.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

C_enemy* NewBenchEnemy(int i, int row) {
  Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
  for (const char* part : {"base", "back2", "neck", "l_shin", "r_shin", "l_elbow", "r_elbow"}) {
    Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_JOINT);
    joint->SetName(part);
    joint->LinkTo(model);
    joint->Release();
  }
  SetFramePos(model, S_vector(static_cast<float>(i % row) * 15.0f, 0, (i / row) * 15.0f));
  model->Update();
  auto* e = new C_enemy;
  e->SetFrame(model);
  e->SetOwnsFrame(1);
  e->SetText("LABEL watch\nWAIT 1000\nGOTO watch");
  e->live[11] = 0.25f;
  g_game->AddActor(e, 0);
  e->GameInit();
  e->alive = 1;
  return e;
}

void BM_EnemyTick(benchmark::State& state) {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  C_mission* mission = g_game->GetMission();
  const int count = static_cast<int>(state.range(0));
  const int row = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  std::vector<C_enemy*> enemies;
  for (int i = 0; i < count; ++i) enemies.push_back(NewBenchEnemy(i, row));
  for (auto _ : state) {
    mission->time_ms += 16;
    for (C_enemy* e : enemies) e->Update(16);
  }
  state.SetItemsProcessed(state.iterations() * count);
  for (C_enemy* e : enemies) {
    g_game->RemoveActor(e);
    e->GameDone();
    e->Release();
  }
  g_game->CloseMission();
  g_game->Done();
}
BENCHMARK(BM_EnemyTick)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
