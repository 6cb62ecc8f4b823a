// The setup program's entry, with everything it uses passed in so that a test
// can run the whole program in-process.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "setup/display_source.h"
#include "setup/setup_strings.h"

struct SetupEnvironment {
  DisplaySource& display;
  SettingsStore& store;
  SetupStringSource& strings;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// Longest script the program reads.
constexpr size_t kMaxSetupScriptBytes = 64 * 1024;

// Runs the program with its arguments (without the program name):
//   (none)                 the terminal front end
//   --scripted SCRIPT      the scripted host; SCRIPT is a file when one of that
//                          name exists, "-" for standard input, otherwise the
//                          script itself
//   --help                 usage
// Returns the exit code: 0 saved or left normally, 1 the record could not be
// stored or the display could not be used, 2 a bad command line or script.
int SetupMain(const std::vector<std::string>& args, SetupEnvironment& env);

// Reads the options alone, before anything is probed: the exit code of a run
// that ends there (0 after --help's usage on out, 2 after a bad option's
// message on err), or one of these when the run goes on (script: the
// --scripted argument).
inline constexpr int kSetupRunTerminal = -1;
inline constexpr int kSetupRunScripted = -2;
int ReadSetupOptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     std::string* script = nullptr);
