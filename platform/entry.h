// The program's entry: main reads the platform's own options, sets up the
// platform layer, and calls the game's WinMain with an empty command line.
#pragma once

#include <string>

using InstanceHandle = void*;

// Game's exit codes (README lists them). WinMain returns one; main returns it.
enum ExitCode : int {
  kExitOk = 0,              // the game ran and ended as the player chose
  kExitStartFailed = 1,     // start-up failed; its "Init error" box says why
  kExitBadOption = 2,       // a bad option, an input script or log file that cannot be used,
                            // or a screenshot asked for that could not be saved
  kExitMissionFailed = 3,   // a mission the run cannot go on without did not load
  kExitAlreadyRunning = 4,  // another copy of the game is running
  kExitNoSettings = 5,      // no valid settings record: setup was started instead
};

// What the exit code's line on standard error says in place of the code's
// meaning, when the program knows more ("no valid settings record, and setup
// could not be started from /opt/kavra: run it there"); empty: the meaning.
void SetExitNote(const std::string& note);
const std::string& ExitNote();

// Defined by the game.
int WinMain(InstanceHandle instance, InstanceHandle previous, const char* command_line, int show);
