// The platform's own command-line options, read by main before the game starts
// (the game itself reads no options):
//   --headless      manual clock, no window (the default)
//   --interactive   real clock
//   --window        a real window (SDL2 and OpenGL), its keyboard, mouse and
//                   game devices, and sound (OpenAL)
//   --sound         sound (OpenAL) also without a window
//   --screenshot F  the window's last frame is saved as a PNG file F
//   --frames N      the window is closed after N input frames
//   --input FILE    the input script (platform/input_script.h)
//   --log FILE      debug print lines are appended to FILE (without it they go
//                   to the default log, see StartDefaultLog)
//   --echo          debug print lines also go to standard error
//   --state-trace F each frame of play appends its state checksums to F
//                   (game/shell/state_trace.h)
//   --help          prints the options
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct S_entry_options {
  bool interactive = false;
  bool window = false;
  bool sound = false;
  std::string screenshot_path;
  int64_t frame_limit = -1;  // -1: none given
  std::string input_path;
  std::string log_path;
  bool echo = false;
  std::string state_trace_path;
  bool help = false;
};

// False with a message for an unknown option or a bad value.
bool ParseEntryOptions(int argc, const char* const* argv, S_entry_options& out, std::string& error);

// Sets the platform up for a run: the clock, the debug log, the input script
// and when the window closes by itself. A headless run without --frames ends
// when its input script does (no script: at the first input frame); an
// interactive run without --frames runs until a quit. False with a message when
// the script or the log file cannot be used.
bool ApplyEntryOptions(const S_entry_options& options, std::string& error);

extern const char kEntryUsage[];

// The file --state-trace named for this run; empty without it.
const std::string& EntryStateTracePath();

// The log of a run without --log: "Game.log" in the first of these folders
// where it can be written: the program folder, then the user's state folder
// ($XDG_STATE_HOME/kavra, or ~/.local/state/kavra). The previous logs are kept
// as "Game.log.1" to "Game.log.3".
inline constexpr char kDefaultLogName[] = "Game.log";
inline constexpr int kKeptLogs = 3;
std::vector<std::string> DefaultLogFolders();
// Starts the log in the first folder that takes it (creating a state folder
// when needed); its path, or empty when none did.
std::string StartDefaultLog(const std::vector<std::string>& folders);

// What an exit code means, in a few words ("another copy of the game is running").
const char* ExitCodeMeaning(int code);

// What a person is told on standard error after a run that does nothing to
// see: headless, without an input script and without --frames (a plain
// "Game"). It says how the run went and how to play the demo or run on the
// real clock. frames: the input frames the game latched; last_line: the last
// debug print line. Empty for every other run.
std::string HeadlessRunNote(const S_entry_options& options, uint64_t frames,
                            const std::string& last_line);
