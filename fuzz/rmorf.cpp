// The morph groups of a mission (rmorf.bin) read over a small fixed scene of
// morph visuals of every size, then ticked through several periods.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/rmorph.h"

namespace {

const char kRmorfScene[] =
    "y3d 1 scene\n"
    "sector \"Hall\" { box -10 -10 -10 10 10 10 }\n"
    "visual \"flag\" { type MRPH; morph 1 2 }\n"
    "visual \"sail\" { type MRPH; morph 3 8 }\n"
    "visual \"wide\" { type MRPH; morph 20 9 }\n"
    "visual \"bare\" { type MRPH; morph 1 0 }\n"
    "dummy \"pole\" { pos 4 0 4 }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  fuzz::MountFiles({{"missions\\m\\scene.y3d",
                     std::vector<uint8_t>(kRmorfScene, kRmorfScene + sizeof kRmorfScene - 1)},
                    {"missions\\m\\scene2.bin", {}},
                    {"missions\\m\\rmorf.bin", std::vector<uint8_t>(data, data + size)}});
  g_game->LoadMission("m", 0, 0);
  if (C_mission* mission = g_game->GetMission()) {
    C_rmorph& morph = mission->mesh_morph;
    morph.Clear();
    morph.Load();
    for (int32_t dt : {1, 16, 0, -3, 250, 83, 1000, 40000, 7}) morph.Tick(dt);
    morph.Clear();
  }
  g_game->CloseMission();
  return 0;
}
