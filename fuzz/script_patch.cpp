// Script patch files read through the archives; the records are then looked
// up and one applied to a program, as mission loading does.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "game/script/program.h"
#include "game/script/script_patch.h"
#include "game/world/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  fuzz::MountFile("patch\\a1.bin", data, size);
  FreeScriptPatches();
  LoadAllScriptPatches();
  g_game->SetMissionName("freeride");
  FindScriptPatch("missions\\freeride", "main", nullptr);
  FindScriptPatch("freeride", nullptr, "door");
  C_program p;
  p.name = "main";
  p.SetText("WAIT 1\nEND");
  p.ApplyScriptPatch();
  p.Compile();
  FreeScriptPatches();
  g_game->SetMissionName("");
  return 0;
}
