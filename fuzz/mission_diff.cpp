// The mission difference file of a running mission: loaded over a small fixed
// scene (twice, as a script may), run for a frame and taken away again.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d.h"

namespace {

const char kMissionDiffScene[] =
    "y3d 1 scene\n"
    "sector \"Hall\" { box -10 -10 -10 10 10 10 }\n"
    "light \"Lamp\" { pos 1 2 3 }\n"
    "dummy \"Spot\" { pos 4 0 4 }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  fuzz::MountFiles(
      {{"missions\\m\\scene.y3d",
        std::vector<uint8_t>(kMissionDiffScene, kMissionDiffScene + sizeof kMissionDiffScene - 1)},
       {"missions\\m\\scene2.bin", {}},
       {"diff\\f.chg", std::vector<uint8_t>(data, data + size)}});
  g_game->LoadMission("m", 0, 0);
  if (C_mission* mission = g_game->GetMission()) {
    mission->SaveLoadDiff("f.chg");
    mission->SaveLoadDiff("f.chg");
    g_game->Tick(16);
    mission->UndoDiff();
  }
  g_game->CloseMission();
  return 0;
}
