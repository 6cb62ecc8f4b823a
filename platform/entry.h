// The program's entry: main reads the platform's own options, sets up the
// platform layer, and calls the game's WinMain with an empty command line.
#pragma once

using InstanceHandle = void*;

// Defined by the game.
int WinMain(InstanceHandle instance, InstanceHandle previous, const char* command_line, int show);
