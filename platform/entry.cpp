// Game's main: reads the platform's options, sets the platform up and runs the
// game's WinMain with an empty command line; WinMain's exit code is the
// program's.
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/debug_print.h"
#include "platform/entry.h"
#include "platform/entry_options.h"
#include "platform/heap_pages.h"
#include "platform/input_script.h"
#include "platform/window_backend.h"

namespace {
// Ctrl+C or a kill closes the window, so the game leaves the way it does then.
void OnSignal(int) { InputFeed::RequestQuitFromSignal(); }
}  // namespace

namespace {
// The one line every exit code but 0 ends with: the code, what it means (or
// what the program knows more) and where the log is.
int Leave(int code) {
  if (code == kExitOk) return code;
  const std::string log = debug_log::FilePath();
  const std::string& note = ExitNote();
  std::fprintf(stderr, "Game: %s (exit code %d)%s%s\n",
               note.empty() ? ExitCodeMeaning(code) : note.c_str(), code,
               log.empty() ? "; no log was kept" : "; the log: ", log.c_str());
  return code;
}
}  // namespace

int main(int argc, char** argv) {
  // Before anything of the game is allocated, so that all of it lands there.
  UseHugeHeapPages();
  S_entry_options options;
  std::string error;
  if (!ParseEntryOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "Game: %s\n%s", error.c_str(), kEntryUsage);
    SetExitNote("a bad option: " + error);
    return Leave(kExitBadOption);
  }
  if (options.help) {
    std::fputs(kEntryUsage, stdout);
    return kExitOk;
  }
  if (!ApplyEntryOptions(options, error)) {
    SetExitNote(error);
    return Leave(kExitBadOption);
  }
  // Without --log the run still leaves its trace behind.
  if (options.log_path.empty() && StartDefaultLog(DefaultLogFolders()).empty())
    std::fprintf(stderr, "Game: no folder takes the log file %s; the run keeps no log\n",
                 kDefaultLogName);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  static int instance_tag;
  int code = WinMain(&instance_tag, nullptr, "", 1);
  // A picture asked for and not saved is a run that did not do what it was asked.
  if (const std::string why = ScreenshotFailure(); code == kExitOk && !why.empty()) {
    dbgError("Game: the screenshot %s was not saved: %s", options.screenshot_path.c_str(),
             why.c_str());
    SetExitNote("the screenshot " + options.screenshot_path + " was not saved: " + why);
    code = kExitBadOption;
  }
  Leave(code);
  // A second copy says its one line; the running copy is left alone.
  if (code != kExitAlreadyRunning) {
    const auto& lines = debug_log::Lines();
    const std::string note = HeadlessRunNote(options, GetInputFeed().FramesLatched(),
                                             lines.empty() ? std::string() : lines.back());
    std::fputs(note.c_str(), stderr);
  }
  return code;
}
