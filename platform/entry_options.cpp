#include "platform/entry_options.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/input_script.h"
#include "platform/sdl_window.h"
#include "platform/sound_output.h"
#include "platform/yjoy.h"

const char kEntryUsage[] =
    "options: [--headless | --interactive] [--window] [--sound] [--screenshot FILE] [--frames N]\n"
    "         [--input FILE] [--log FILE] [--echo] [--help]\n";

bool ParseEntryOptions(int argc, const char* const* argv, S_entry_options& out,
                       std::string& error) {
  S_entry_options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (std::strcmp(a, "--headless") == 0) {
      o.interactive = false;
    } else if (std::strcmp(a, "--interactive") == 0) {
      o.interactive = true;
    } else if (std::strcmp(a, "--window") == 0) {
      o.window = true;
    } else if (std::strcmp(a, "--sound") == 0) {
      o.sound = true;
    } else if (std::strcmp(a, "--screenshot") == 0) {
      const char* v = value(a);
      if (!v) return false;
      o.screenshot_path = v;
    } else if (std::strcmp(a, "--frames") == 0) {
      const char* v = value(a);
      if (!v) return false;
      char* end = nullptr;
      long long n = std::strtoll(v, &end, 10);
      if (!*v || *end || n < 0 || n > 1000000000000ll) {
        error = std::string("--frames needs a whole number of 0 or more, not '") + v + "'";
        return false;
      }
      o.frame_limit = n;
    } else if (std::strcmp(a, "--input") == 0) {
      const char* v = value(a);
      if (!v) return false;
      o.input_path = v;
    } else if (std::strcmp(a, "--log") == 0) {
      const char* v = value(a);
      if (!v) return false;
      o.log_path = v;
    } else if (std::strcmp(a, "--echo") == 0) {
      o.echo = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o.help = true;
    } else {
      error = std::string("unknown option '") + a + "'";
      return false;
    }
  }
  if (!o.screenshot_path.empty() && !o.window) {
    error = "--screenshot needs --window";
    return false;
  }
  out = o;
  return true;
}

bool ApplyEntryOptions(const S_entry_options& options, std::string& error) {
  static RealClock real_clock;
  // A window that no script plays is played by a person: on the real clock.
  const bool real_time = options.interactive || (options.window && options.input_path.empty());
  SetClock(real_time ? static_cast<Clock*>(&real_clock) : nullptr);
  debug_log::SetEcho(options.echo);
  SetWindowBackEndFactory(options.window ? CreateSdlWindow : nullptr);
  SetScreenshotFile(options.screenshot_path);
  SetSoundOutputFactory(options.window || options.sound ? CreateOpenAlOutput : nullptr);
  SetRealJoysticks(options.window);
  if (!options.log_path.empty() && !debug_log::SetFile(options.log_path)) {
    error = "cannot open log file '" + options.log_path + "'";
    return false;
  }
  S_input_script script;
  if (!options.input_path.empty() && !LoadInputScript(options.input_path, script, error))
    return false;
  InputFeed& feed = GetInputFeed();
  feed.Reset();
  feed.SetFrameLimit(options.frame_limit);
  feed.SetQuitAtScriptEnd(options.frame_limit < 0 && !real_time && !options.window);
  feed.SetScript(std::move(script));
  return true;
}

namespace {
// A message box's text breaks lines with "\r\n"; the note keeps it on one.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}
}  // namespace

std::string HeadlessRunNote(const S_entry_options& options, uint64_t frames,
                            const std::string& last_line) {
  if (options.interactive || options.window || !options.input_path.empty() ||
      options.frame_limit >= 0)
    return {};
  std::string note = "Game: ";
  if (frames > 0)
    note +=
        "ran headless (the default) without an input script, so the game closed its window at "
        "its first input frame and ended.\n";
  else if (last_line.empty())
    note += "ended before its first input frame.\n";
  else
    note += "ended before its first input frame; its last message: " + OneLine(last_line) + "\n";
  note +=
      "  The demo on the sample data: tools/run.sh in the source folder (it runs\n"
      "    Game --input tools/demo_input.txt).\n"
      "  On the real clock until Ctrl+C: Game --interactive; in a window with sound:\n"
      "    Game --window --interactive (README, \"Playing in a window\").\n"
      "  Game --echo shows the game's messages; Game --help lists the options.\n";
  return note;
}
