// Baseline of the particle effects' per-frame step: 20 fires of two emitters
// (30 and 5 particles a second, two stages, turning, spinning and fading) in
// their steady state, one frame of 16 ms per iteration. Pools are warm after
// the first second, so the loop allocates nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/presentation/effect_emitter.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_visual.h"

namespace {

void BM_EffectsTick(benchmark::State& state) {
  S_effect_element flames;
  flames.rate = 30;
  flames.loops = -1;
  flames.velocity_base = S_vector(0, 1.2f, 0);
  flames.velocity_spread = S_vector(0.3f, 0.4f, 0.3f);
  flames.spawn_box = S_vector(0.3f, 0, 0.3f);
  auto* flicker = new S_particle_record;
  flicker->life = 700;
  flicker->life_spread = 200;
  flicker->opacity_base = 0;
  flames.records.push_back(flicker);
  S_effect_element smoke;
  smoke.rate = 5;
  smoke.loops = -1;
  smoke.velocity_base = S_vector(0, 0.8f, 0);
  for (int i = 0; i < 2; ++i) {
    auto* r = new S_particle_record;
    r->life = 1500;
    r->direction = S_vector(0.3f, 1, static_cast<float>(i));
    r->spin = S_vector(0, 1, 0);
    r->flags = 0x12;
    r->opacity_base = 0;
    smoke.records.push_back(r);
  }
  Y3D_visual* sprite = Y3DNewVisual(Y3DVISUAL_OBJECT);
  std::vector<S_effect_instance*> fires;
  for (int i = 0; i < 20; ++i) {
    S_effect_instance* fire = TakeEffectInstance();
    fire->position = S_vector(static_cast<float>(i), 0, 0);
    fire->emitters.push_back(SetUpEmitter(flames, sprite, nullptr, nullptr));
    fire->emitters.push_back(SetUpEmitter(smoke, sprite, nullptr, nullptr));
    fires.push_back(fire);
  }
  for (int warm = 0; warm < 200; ++warm)
    for (S_effect_instance* fire : fires) TickEffectInstance(*fire, 16);
  for (auto _ : state)
    for (S_effect_instance* fire : fires) benchmark::DoNotOptimize(TickEffectInstance(*fire, 16));
  for (S_effect_instance* fire : fires) DestroyEffectInstance(fire);
  EmptyEffectPools();
  sprite->Release();
}
BENCHMARK(BM_EffectsTick);

}  // namespace
