// The scene object file (scene2.bin) of a mission held in memory: the mission
// is loaded over a small fixed scene, run for a frame and closed again, as a
// damaged data set would be met in play.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/engine_handles.h"
#include "game/world/game.h"
#include "platform/y3d.h"

namespace {

const char kScene2Scene[] =
    "y3d 1 scene\n"
    "material \"paint\" { color 0.5 0.5 0.5 }\n"
    "sector \"Hall\" { box -10 -10 -10 10 10 10 }\n"
    "light \"Lamp\" { pos 1 2 3 }\n"
    "dummy \"Spot\" { pos 4 0 4 }\n"
    "zone \"Room\" { box -1 -1 -1 1 1 1 }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  fuzz::MountFiles({{"missions\\m\\scene.y3d",
                     std::vector<uint8_t>(kScene2Scene, kScene2Scene + sizeof kScene2Scene - 1)},
                    {"missions\\m\\scene2.bin", std::vector<uint8_t>(data, data + size)}});
  g_game->LoadMission("m", 0, 0);
  g_game->Tick(16);
  g_game->CloseMission();
  return 0;
}
