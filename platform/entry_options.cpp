/*
 * Turns the command line into an S_entry_options, then spreads those options over the platform's
 * process-wide settings before the game runs. Parsing writes only to its two outputs, while
 * applying changes settings one after the other and can stop halfway at a log or script that
 * cannot be used. The rest serves the start and end of a run: where the default log goes, and what
 * standard error says at exit. The state trace path and the exit note live here as globals that
 * other code reads.
 */
#include "platform/entry_options.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/entry.h"
#include "platform/input_script.h"
#include "platform/program_folder.h"
#include "platform/sdl_window.h"
#include "platform/sound_output.h"
#include "platform/yjoy.h"

// Printed to standard output for --help and to standard error after a bad option. The text repeats
// what DefaultLogFolders, kKeptLogs and ExitCode define, so a change there has to be made here
// too.
const char kEntryUsage[] =
    "options: [--headless | --interactive] [--window] [--sound] [--screenshot FILE] [--frames N]\n"
    "         [--input FILE] [--log FILE] [--echo] [--state-trace FILE] [--help]\n"
    "  --headless        manual clock, no window (the default)\n"
    "  --interactive     real clock\n"
    "  --window          a real window (SDL2 and OpenGL) on the real clock, unless --input\n"
    "  --sound           real sound (OpenAL) without a window\n"
    "  --screenshot FILE the last frame shown is saved as a PNG picture at the end\n"
    "  --frames N        the window closes after N input frames\n"
    "  --input FILE      the input script to play\n"
    "  --log FILE        the game's messages are appended to FILE; without it they go to\n"
    "                    Game.log in the program folder (or, when that folder cannot be\n"
    "                    written, $XDG_STATE_HOME/kavra/Game.log, by default\n"
    "                    ~/.local/state/kavra/Game.log), the three before kept as\n"
    "                    Game.log.1 to Game.log.3\n"
    "  --echo            the game's messages also go to standard error\n"
    "  --state-trace FILE every frame of play writes each actor's position, speed, health\n"
    "                    and mode, and their checksums, to FILE (to compare two runs)\n"
    "exit codes: 0 a normal end, 1 start-up failed, 2 a bad option, input script or log\n"
    "  file, or a screenshot not saved, 3 a mission the run needs did not load, 4 another\n"
    "  copy is running, 5 no settings record (setup is started to make one)\n";

bool ParseEntryOptions(int argc, const char* const* argv, S_entry_options& out,
                       std::string& error) {
  // Filled apart from out, so a failed parse leaves the caller's options as they were.
  S_entry_options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Takes the next argument, whatever it looks like, and moves i past it so that the loop does
    // not read it as an option. Null, with the error set, when the option is the last argument.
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
      // An empty value has no digits, and "12x" leaves end at the x. A number too large for long
      // long comes back as its maximum, which the upper bound refuses. 0 is a real limit: only -1
      // means none.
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
    } else if (std::strcmp(a, "--state-trace") == 0) {
      const char* v = value(a);
      if (!v) return false;
      o.state_trace_path = v;
    } else if (std::strcmp(a, "--echo") == 0) {
      o.echo = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o.help = true;
    } else {
      error = std::string("unknown option '") + a + "'";
      return false;
    }
  }
  // Checked after the loop, so that the two options can come in either order.
  if (!o.screenshot_path.empty() && !o.window) {
    error = "--screenshot needs --window";
    return false;
  }
  out = o;
  return true;
}

namespace {
// ApplyEntryOptions writes this path and EntryStateTracePath reads it. As a function's static it
// is built at the first call, whatever the order of static initialisation.
std::string& StateTracePath() {
  static std::string path;
  return path;
}
}  // namespace

const std::string& EntryStateTracePath() { return StateTracePath(); }

bool ApplyEntryOptions(const S_entry_options& options, std::string& error) {
  // Static because SetClock gets its address, which has to stay valid after this call returns.
  static RealClock real_clock;
  StateTracePath() = options.state_trace_path;
  // A window that no script plays is played by a person: on the real clock.
  const bool real_time = options.interactive || (options.window && options.input_path.empty());
  // Null selects the manual clock. --window with --input gets it too unless --interactive is
  // given, so a script plays in a window on the same kind of clock as headless.
  SetClock(real_time ? static_cast<Clock*>(&real_clock) : nullptr);
  debug_log::SetEcho(options.echo);
  SetWindowBackEndFactory(options.window ? CreateSdlWindow : nullptr);
  SetScreenshotFile(options.screenshot_path);
  SetSoundOutputFactory(options.window || options.sound ? CreateOpenAlOutput : nullptr);
  SetRealJoysticks(options.window);
  // An empty path is left to main, which starts the default log once this function has succeeded.
  // A failure here returns with the settings above already made; main then ends the run.
  if (!options.log_path.empty() && !debug_log::SetFile(options.log_path)) {
    error = "cannot write to the log file '" + options.log_path + "'";
    return false;
  }
  // Loaded before the feed is reset and set up below, as a script that cannot be used ends the
  // call here.
  S_input_script script;
  if (!options.input_path.empty() && !LoadInputScript(options.input_path, script, error))
    return false;
  InputFeed& feed = GetInputFeed();
  feed.Reset();
  feed.SetFrameLimit(options.frame_limit);
  // With --frames 500 the limit alone decides, even when the script is shorter; --frames 0 counts
  // as given too.
  feed.SetQuitAtScriptEnd(options.frame_limit < 0 && !real_time && !options.window);
  feed.SetScript(std::move(script));
  return true;
}

namespace {
// A message box's text breaks lines with "\r\n"; the note keeps it on one.
std::string OneLine(const std::string& text) {
  // Dropping '\r' and turning '\n' into a space makes "a\r\nb" into "a b", with one space and not
  // two.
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
  // frame_limit is -1 without --frames, so even --frames 0 silences the note; --sound alone does
  // not.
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

std::vector<std::string> DefaultLogFolders() {
  std::vector<std::string> folders = {GetProgramFolder()};
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // Only an absolute path counts: an unset, empty or relative XDG_STATE_HOME falls back to HOME,
  // and without an absolute HOME the program folder stays the only candidate.
  if (state && state[0] == '/')
    folders.push_back(std::string(state) + "/kavra");
  else if (home && home[0] == '/')
    folders.push_back(std::string(home) + "/.local/state/kavra");
  return folders;
}

std::string StartDefaultLog(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // An empty folder would make the path "/Game.log", in the root of the file system.
    if (folder.empty()) continue;
    std::error_code ec;
    // The error_code form reports a failure without throwing. The code is not looked at, because
    // StartRotatedFile decides whether the folder will do, and the next one is tried if not.
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + kDefaultLogName;
    if (debug_log::StartRotatedFile(path, kKeptLogs)) return path;
  }
  return {};
}

namespace {
// Main's Leave prints this in place of ExitCodeMeaning when it is not empty; each SetExitNote
// replaces the note before it.
std::string g_exit_note;
}  // namespace

void SetExitNote(const std::string& note) { g_exit_note = note; }
const std::string& ExitNote() { return g_exit_note; }

const char* ExitCodeMeaning(int code) {
  switch (code) {
    case kExitOk: return "the game ended normally";
    case kExitStartFailed: return "start-up failed";
    case kExitBadOption:
      return "a bad option, an input script or log file that cannot be used, or a screenshot "
             "that could not be saved";
    case kExitMissionFailed: return "a mission the run needs did not load";
    case kExitAlreadyRunning: return "another copy of the game is already running";
    case kExitNoSettings: return "no valid settings record";
  }
  // WinMain can return a number outside ExitCode, and Leave prints the result through %s, so it
  // must never be null.
  return "an unknown exit code";
}
