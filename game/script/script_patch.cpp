// Least form until the script patches are built: nothing is read.
#include "game/script/script_patch.h"

bool LoadScriptPatches(const char*) { return false; }
void FreeScriptPatches() {}
