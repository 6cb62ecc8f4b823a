// The game's entry point: its resources and its own folder first, then GameMain,
// whose exit code it returns.
#include "game/shell/game_main.h"
#include "game/shell/game_resources.h"
#include "platform/debug_print.h"
#include "platform/entry.h"
#include "platform/program_folder.h"

int WinMain(InstanceHandle instance, InstanceHandle, const char*, int) {
  SetProgramResources(&GameResources());
  // Every relative name (tables, saves, the setup program) is below the
  // program's folder for the whole run; the command line is not read.
  if (!EnterProgramFolder())
    dbgError("WinMain: cannot enter the program folder %s", GetProgramFolder().c_str());
  return GameMain(instance);
}
