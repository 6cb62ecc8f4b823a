// Game's main: reads the platform's options, sets the platform up and runs the
// game's WinMain with an empty command line.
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
    return 2;
  }
  if (options.help) {
    std::fputs(kEntryUsage, stdout);
    return 0;
  }
  if (!ApplyEntryOptions(options, error)) {
    std::fprintf(stderr, "Game: %s\n", error.c_str());
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  static int instance_tag;
  const int code = WinMain(&instance_tag, nullptr, "", 1);
  const auto& lines = debug_log::Lines();
  const std::string note = HeadlessRunNote(options, GetInputFeed().FramesLatched(),
                                           lines.empty() ? std::string() : lines.back());
  std::fputs(note.c_str(), stderr);
  return code;
}
