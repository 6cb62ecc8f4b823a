// Recordings (.rep) read through the archives by the recorder: played as a
// whole cut-scene on an actor whose frame the tracks may name, ticked past
// their end, their tracks loaded for an added actor, then unloaded. What the
// parser accepts is written back and must read again.
#include <cstdlib>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/actor.h"
#include "game/presentation/recorder.h"
#include "game/presentation/recording_file.h"
#include "game/world/game.h"
#include "platform/y3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  S_recording parsed;
  if (ParseRecording(std::span<const uint8_t>(data, size), parsed) == E_rep_error::kNone) {
    S_recording again;
    if (ParseRecording(SerializeRecording(parsed), again) != E_rep_error::kNone) std::abort();
  }
  fuzz::MountFile("records\\fuzz.rep", data, size);
  C_actor* actor = new C_actor;
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_DUMMY);
  frame->SetName("act");
  actor->SetFrame(frame);
  g_game->AddActor(actor, 0);
  if (g_recorder.LoadFull("records\\fuzz.rep")) {
    for (int i = 0; i < 40; ++i) {
      int32_t dt = 50;
      g_recorder.AdvanceTime(dt);
      g_recorder.Tick(dt);
    }
    g_recorder.SetTime(500);
  }
  g_recorder.Unload();
  g_recorder.AddActor("act0", actor);
  if (g_recorder.LoadTracks("records\\fuzz.rep")) {
    int32_t dt = 5000;
    g_recorder.AdvanceTime(dt);
    g_recorder.Tick(dt);
  }
  g_game->DeleteActor(actor);
  g_recorder.Unload();
  frame->Release();
  return 0;
}
