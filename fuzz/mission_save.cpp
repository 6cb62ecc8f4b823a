// The mission's save block (the mission blob of a save game): checked, peeked
// and loaded into the running mission, then saved again.
#include "fuzz/support/fuzz_support.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  C_mission* mission = g_game->GetMission();
  ByteReader in(data, size);
  const bool whole = C_mission::CheckSaveState(in);
  if (mission->PeekSaveState(in)) {
    ByteReader load(data, size);
    const bool loaded = mission->LoadState(load);
    if (loaded != whole) __builtin_trap();  // the check must tell what the load does
    ByteWriter out;
    mission->SaveState(out, true);
  }
  return 0;
}
