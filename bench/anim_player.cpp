// Baseline of the animation players' per-frame step: 100 figures walking
// along a motion track while a cross-fade and an overlay ramp run, one frame
// of 16 ms per iteration.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/human/anim_player.h"
#include "game/human/motion_cache.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"

namespace {

void BM_AnimPlayerUpdate(benchmark::State& state) {
  ClearMotionCache();
  S_motion walk;
  walk.name = "walk1.tck";
  walk.track.length = 1000;
  walk.track.interval = 50;
  for (int i = 0; i <= 20; ++i) {
    walk.track.positions.push_back(S_vector(0.0f, 0.0f, 0.075f * static_cast<float>(i)));
    walk.track.directions.push_back(S_vector(0.0f, 0.0f, 1.0f));
  }
  walk.track.has_directions = 1;
  g_motion_cache.push_back(walk);
  Y3D_anim_set* set = new Y3D_anim_set;
  set->SetLength(1000);

  constexpr int kFigures = 100;
  std::vector<Y3D_model*> models;
  std::vector<C_anim_player> players(kFigures);
  for (int i = 0; i < kFigures; ++i) {
    models.push_back(static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL)));
    C_anim_player& p = players[static_cast<size_t>(i)];
    p.BindFrame(models.back());
    models.back()->SetAnimation(set, 0, 0.5f, 2);
    models.back()->SetAnimation(set, 1, 0.5f, 2);
    p.stage0_on = p.stage1_on = 1;
    p.PlayOverlay(set, 1.0f, 0.5f, 0);
  }
  for (auto _ : state) {
    for (C_anim_player& p : players) {
      if (p.motion < 0 || p.motion_time >= 1000) {
        // Another step: the motion starts over and blends out of the last.
        p.prev_motion = p.motion < 0 ? -1 : 0;
        p.prev_motion_time = 900;
        p.prev_blend = 0.0f;
        p.prev_blend_rate = 0.01f;
        p.motion = 0;
        p.motion_time = 0;
        p.fading = 1;
        p.weight0 = 0.05f;
        p.fade_rate = 4.0f;
      }
      benchmark::DoNotOptimize(p.Update(16));
    }
  }
  state.SetItemsProcessed(state.iterations() * kFigures);
  for (Y3D_model* m : models) m->Release();
  set->Release();
  ClearMotionCache();
}
BENCHMARK(BM_AnimPlayerUpdate);

}  // namespace
