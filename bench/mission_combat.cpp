// Baselines of the mission's per-frame combat and effect passes: moving a
// queue of bullets that meet nothing, and fading the lit visuals of a crowd
// of characters.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/framework/actor.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_visual.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

// 200 bullets of 150 m each, fired again whenever the queue has emptied;
// one frame of 16 ms per iteration.
void BM_UpdateShots(benchmark::State& state) {
  C_mission mission;
  S_shot_request shot;
  shot.origin = S_vector(0.0f, 1.0f, 0.0f);
  shot.segment = S_vector(3.0f, 0.0f, 150.0f);
  shot.damage = 30.0f;
  int64_t bullets = 0;
  for (auto _ : state) {
    if (mission.shots_in_flight.empty())
      for (int i = 0; i < 200; ++i) mission.FireShot(shot);
    bullets += static_cast<int64_t>(mission.shots_in_flight.size());
    mission.UpdateShots(16);
  }
  state.SetItemsProcessed(bullets);
}
BENCHMARK(BM_UpdateShots);

// 500 registered visuals fading toward their samples, one frame per iteration.
void BM_UpdateLitVisuals(benchmark::State& state) {
  C_mission mission;
  C_actor owner;
  std::vector<Y3D_visual*> visuals;
  for (int i = 0; i < 500; ++i) {
    visuals.push_back(Y3DNewVisual(Y3DVISUAL_OBJECT));
    mission.AddDetailVisual(&owner, visuals.back(), 0, S_vector(0.0f, 0.0f, 0.0f));
    mission.lit_visuals.back().target = (i % 2) ? 0.2f : 1.0f;
  }
  for (auto _ : state) {
    mission.UpdateLitVisuals(16);
    for (S_lit_visual& v : mission.lit_visuals) v.level = 1.0f - v.target + 0.2f;
  }
  state.SetItemsProcessed(state.iterations() * 500);
  mission.ClearDetailVisuals();
  for (Y3D_visual* v : visuals) v->Release();
}
BENCHMARK(BM_UpdateLitVisuals);

}  // namespace
