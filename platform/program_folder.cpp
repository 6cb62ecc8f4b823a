/*
 * Finds the directory of the running executable through /proc/self/exe, keeps it from the first
 * use on, and lets a non-empty override take its place.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <vector>

std::string ExecutablePath() {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete; only a shorter one is taken.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= 65536) return {};
    buf.resize(buf.size() * 2);  // cut off: try again with more room
  }
}

namespace {

std::string ExecutableFolder() {
  std::string exe = ExecutablePath();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  // For a file directly in the root, substr(0, 0) would give an empty string.
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

std::string& Override() {
  static std::string folder;
  return folder;
}

}  // namespace

const std::string& GetProgramFolder() {
  static const std::string executable_folder = ExecutableFolder();
  const std::string& o = Override();
  return o.empty() ? executable_folder : o;
}

void SetProgramFolder(const std::string& folder) { Override() = folder; }

bool EnterProgramFolder() { return ::chdir(GetProgramFolder().c_str()) == 0; }
