// The script patch files "patch\a1.bin" to "patch\a4.bin".
#pragma once

// Reads one patch file and appends its records; false when it cannot be opened.
bool LoadScriptPatches(const char* file_name);
void FreeScriptPatches();
