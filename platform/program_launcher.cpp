/*
 * Maps a program name to a file in the program folder and runs it, either as a child that is
 * waited for or detached through a forked intermediate process. Start resolves and checks the
 * path, builds the argument array, then picks the branch from the mode. GetProgramLauncher hands
 * out a static SpawnLauncher unless another launcher is installed; that one is held by plain
 * pointer, so it must outlive its installation.
 */
#include "platform/program_launcher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/host_path.h"
#include "platform/program_folder.h"

extern char** environ;

namespace {

ProgramLauncher* g_launcher_in_use = nullptr;

std::string BaseName(std::string_view program) {
  std::string name(program);
  // The name must be longer than the suffix: ".exe" alone stays whole, while "Setup.EXE" becomes
  // "Setup".
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".exe") name.resize(name.size() - 4);
  }
  return name;
}

bool NameRefused(const std::string& name) {
  // This runs after the suffix is dropped, so "...exe", which has become "..", is refused too. An
  // embedded zero byte would cut the path short at c_str().
  return name.empty() || name == "." || name == ".." ||
         name.find_first_of("/\\:") != std::string::npos || name.find('\0') != std::string::npos;
}

}  // namespace

bool InTerminalForeground() {
  return ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

std::string SiblingProgramPath(std::string_view program) {
  std::string name = BaseName(program);
  if (NameRefused(name)) return {};
  const std::string& folder = GetProgramFolder();
  if (auto found = host_path::Resolve(folder, name)) return *found;
  return folder + "/" + name;
}

bool SpawnLauncher::Start(std::string_view program, const std::vector<std::string>& arguments) {
  std::string path = SiblingProgramPath(program);
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return false;

  std::vector<std::string> args;
  args.emplace_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const bool foreground =
      mode_ == Mode::kForeground || (mode_ == Mode::kDetect && InTerminalForeground());
  if (foreground) {
    pid_t pid;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      return false;
    int status = 0;
    // A signal can interrupt the wait, hence the retry. The exit status is not looked at: true
    // means started, not succeeded.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }

  // The intermediate process spawns the program and ends at once; the program
  // then belongs to init (or the nearest subreaper), which reaps it.
  pid_t middle = ::fork();
  if (middle < 0) return false;
  if (middle == 0) {
    pid_t pid;
    int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    ::_exit(rc == 0 ? 0 : 1);
  }
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(middle, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0)
    return errno == ECHILD;  // children are reaped elsewhere: the spawn's result is unknown
  // The intermediate process passes the spawn's result on as its exit code, 0 for started and 1
  // for failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProgramLauncher& GetProgramLauncher() {
  static SpawnLauncher spawn_launcher;
  return g_launcher_in_use ? *g_launcher_in_use : spawn_launcher;
}

void SetProgramLauncher(ProgramLauncher* launcher) { g_launcher_in_use = launcher; }
