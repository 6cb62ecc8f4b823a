/*
 * Turns the argument list into one run of the settings dialog and its exit code. ReadSetupOptions
 * goes first and either ends the run with 0 or 2 or picks a front end. SetupMain then hands
 * RunSetup a host, either the terminal one or one fed with steps that LoadScript fetched and
 * ParseSetupScript parsed. Both paths end in Report, so the closing message and exit code follow
 * the same rule.
 */
#include "setup/setup_main.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "setup/scripted_host.h"
#include "setup/terminal_host.h"

namespace {

const char kUsage[] =
    "usage: setup                    the settings dialog in the terminal\n"
    "       setup --scripted SCRIPT  run the dialog from a script (a file, - for\n"
    "                                standard input, or the commands themselves,\n"
    "                                e.g. \"save\")\n"
    "       setup --headless ...         the headless display table in place of this\n"
    "                                machine's displays\n";

// Reads at most limit bytes; false when the stream holds more or fails.
bool ReadLimited(std::istream& in, std::string& out, size_t limit) {
  out.clear();
  char buf[4096];
  // A short last block makes read fail while gcount is still above zero, so its bytes are kept;
  // the next pass reads nothing and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    out.append(buf, static_cast<size_t>(in.gcount()));
    // Checked after each block, so out can exceed the limit by up to one buffer before the read is
    // refused.
    if (out.size() > limit) return false;
  }
  return !in.bad();
}

bool LoadScript(const std::string& arg, SetupEnvironment& env, std::string& text,
                std::string& error) {
  if (arg == "-") {
    if (ReadLimited(env.in, text, kMaxSetupScriptBytes)) return true;
    error = "the script on standard input is too long or cannot be read";
    return false;
  }
  std::error_code ec;
  // The error_code overload doesn't throw, so an argument that is no valid path simply counts as
  // script text.
  if (!std::filesystem::is_regular_file(arg, ec)) {
    text = arg;  // the commands themselves
    return true;
  }
  std::ifstream file(arg, std::ios::binary);
  if (file && ReadLimited(file, text, kMaxSetupScriptBytes)) return true;
  error = "the script file \"" + arg + "\" is too long or cannot be read";
  return false;
}

// The last line of a run, the same whichever front end saved or left.
int Report(const SetupRunResult& result, std::ostream& err) {
  // A failed run that saved nothing prints no line here; only its exit code tells.
  if (result.saved)
    err << "setup: settings saved\n";
  else if (result.ExitCode() == 0)
    err << "setup: left without saving\n";
  return result.ExitCode();
}

}  // namespace

int ReadSetupOptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     std::string* script) {
  bool scripted = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // Arguments are taken left to right: --help after a valid --scripted pair still prints usage,
    // but after a bad option it is never reached.
    if (args[i] == "--help" || args[i] == "-h") {
      out << kUsage;
      return 0;
    }
    if (args[i] == "--scripted" && !scripted) {
      if (i + 1 >= args.size()) {
        err << "setup: --scripted needs a script\n" << kUsage;
        return 2;
      }
      scripted = true;
      // The next argument is taken whatever it looks like, so "--scripted --help" makes "--help"
      // the script.
      if (script) *script = args[i + 1];
      ++i;
      continue;
    }
    err << "setup: "
        << (args[i] == "--scripted" ? "--scripted given twice" : "unknown option '" + args[i] + "'")
        << "\n"
        << kUsage;
    return 2;
  }
  return scripted ? kSetupRunScripted : kSetupRunTerminal;
}

int SetupMain(const std::vector<std::string>& args, SetupEnvironment& env) {
  std::string script_arg;
  const int read = ReadSetupOptions(args, env.out, env.err, &script_arg);
  // The two go-on values are negative, so they can't collide with the exit codes 0 and 2.
  if (read != kSetupRunScripted && read != kSetupRunTerminal) return read;
  const bool scripted = read == kSetupRunScripted;

  if (!scripted) {
    TerminalSetupHost host(env.in, env.out);
    const SetupRunResult result = RunSetup(env.display, env.store, env.strings, host);
    // Flushed before Report writes to err, so the dialog's text comes out ahead of the closing
    // line.
    env.out << std::flush;
    return Report(result, env.err);
  }

  std::string text, error;
  std::vector<SetupScriptStep> steps;
  // Loading and parsing share one error string; parsing is skipped when loading fails, so the
  // first failure is the one printed.
  if (!LoadScript(script_arg, env, text, error) || !ParseSetupScript(text, steps, error)) {
    env.err << "setup: " << error << "\n";
    return 2;
  }
  ScriptedSetupHost host(std::move(steps), &env.err);
  return Report(RunSetup(env.display, env.store, env.strings, host), env.err);
}
