// The recorder's per-frame cycle while a cut-scene plays: 50 actors walking
// their recorded tracks (a pose every 100 ms for a minute, 600 entries over
// 14 blocks each) under a camera path of 60 keys, one frame of 16 ms per
// iteration; the clock starts over at the end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/engine_handles.h"
#include "game/framework/rec_track.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/world/game.h"
#include "platform/y3d.h"

namespace {

constexpr int kRecorderBenchActors = 50;
constexpr int32_t kRecorderBenchLengthMs = 60000;

void BM_RecorderPlayback(benchmark::State& state) {
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
  Y3D_scene* scene = g_game->GetScene();
  std::vector<C_actor*> actors;
  S_recording rec;
  for (int i = 0; i < kRecorderBenchActors; ++i) {
    const std::string name = "walker" + std::to_string(i);
    Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
    frame->SetName(name.c_str());
    frame->LinkTo(scene->GetPrimarySector());
    auto* a = new C_actor;
    a->frame = frame;
    g_game->AddActor(a, 0);
    actors.push_back(a);
    S_rep_track t;
    t.actor_frame = name;
    t.track_name = "act" + std::to_string(i);
    t.actor_type = kActorPlain;
    for (int32_t ms = 0; ms <= kRecorderBenchLengthMs; ms += 100) {
      S_rec_pose p;
      p.time = ms;
      p.pos = S_vector(static_cast<float>(i), 0.0f, static_cast<float>(ms) * 0.001f);
      AppendRepPose(t, p);
      t.end_time = ms;
    }
    rec.tracks.push_back(std::move(t));
  }
  for (uint32_t ms = 0; ms <= static_cast<uint32_t>(kRecorderBenchLengthMs); ms += 1000) {
    S_rep_camera_key k;
    k.time = ms;
    k.flags = 1;
    k.fov = 1.2f;
    k.pos = S_vector(0.0f, 3.0f, static_cast<float>(ms) * 0.001f - 5.0f);
    rec.camera_keys.push_back(k);
    k.pos = S_vector(25.0f, 0.0f, static_cast<float>(ms) * 0.001f);
    rec.target_keys.push_back(k);
  }
  g_recorder.ApplyFull(std::move(rec));
  for (auto _ : state) {
    if (g_recorder.GetTime() >= static_cast<uint32_t>(kRecorderBenchLengthMs)) {
      // From the start: the next frame restarts every track.
      g_recorder.SetTime(0);
      g_recorder.SetMode(kRecorderOff);
      g_recorder.SetMode(kRecorderPlay);
    }
    int32_t dt = 16;
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
  }
  g_recorder.Unload();
  for (C_actor* a : actors) {
    Y3D_frame* frame = a->frame;
    g_game->DeleteActor(a);
    frame->Release();
  }
  g_game->Done();
  state.counters["tracks"] = kRecorderBenchActors;
}
BENCHMARK(BM_RecorderPlayback);

}  // namespace
