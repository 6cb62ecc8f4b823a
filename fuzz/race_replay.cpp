// Race replay files: the input is the file of profile 0 and circuit 0, loaded
// while a race manager exists, so its set-up block makes the race's opponents;
// then the recording is played back past its end.
#include "game/racing/race_replay.h"
#include "fuzz/support/fuzz_support.h"
#include "game/racing/race_manager.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  fuzz::Files().Put(ReplayFileName(0, 0), std::vector<uint8_t>(data, data + size));
  g_game->race_manager = std::make_unique<C_race_manager>();
  if (g_race_replay.LoadReplay(0, 0)) {
    g_race_replay.SetReplayMode(false, true);
    for (int i = 0; i < 40; ++i) {
      int32_t dt = 0;
      g_race_replay.ReplayFrame(dt);
      if (dt < 0 || dt > 127) __builtin_trap();
    }
    if (g_game->race_manager->GetOpponentCount() > kMaxOpponents) __builtin_trap();
  }
  g_game->race_manager.reset();
  g_race_replay.SetReplayMode(false, false);
  fuzz::Files().Clear();
  return 0;
}
