// Game's main: reads the platform's options, sets the platform up and runs the
// game's WinMain with an empty command line; WinMain's exit code is the
// program's.
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/debug_print.h"
#include "platform/entry.h"
#include "platform/entry_options.h"
#include "platform/input_script.h"

namespace {
// Ctrl+C or a kill closes the window, so the game leaves the way it does then.
void OnSignal(int) { InputFeed::RequestQuitFromSignal(); }
}  // namespace

int main(int argc, char** argv) {
  S_entry_options options;
  std::string error;
  if (!ParseEntryOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "Game: %s\n%s", error.c_str(), kEntryUsage);
    return kExitBadOption;
  }
  if (options.help) {
    std::fputs(kEntryUsage, stdout);
    return kExitOk;
  }
  if (!ApplyEntryOptions(options, error)) {
    std::fprintf(stderr, "Game: %s\n", error.c_str());
    return kExitBadOption;
  }
  // Without --log the run still leaves its trace behind.
  if (options.log_path.empty() && StartDefaultLog(DefaultLogFolders()).empty())
    std::fprintf(stderr, "Game: no folder takes the log file %s; the run keeps no log\n",
                 kDefaultLogName);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  static int instance_tag;
  const int code = WinMain(&instance_tag, nullptr, "", 1);
  const std::string log = debug_log::FilePath();
  if (code != kExitOk)
    std::fprintf(stderr, "Game: %s (exit code %d)%s%s\n", ExitCodeMeaning(code), code,
                 log.empty() ? "" : "; the log: ", log.c_str());
  // A second copy says its one line; the running copy is left alone.
  if (code != kExitAlreadyRunning) {
    const auto& lines = debug_log::Lines();
    const std::string note = HeadlessRunNote(options, GetInputFeed().FramesLatched(),
                                             lines.empty() ? std::string() : lines.back());
    std::fputs(note.c_str(), stderr);
  }
  return code;
}
