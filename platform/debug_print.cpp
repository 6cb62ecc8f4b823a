#include "platform/debug_print.h"

#include <cstdio>

namespace {
constexpr size_t kMaxLines = 20000;

struct DebugLog {
  std::vector<std::string> lines;
  bool echo = false;
  FILE* file = nullptr;
};

DebugLog& Log() {
  static DebugLog log;
  return log;
}
}  // namespace

void dbgVPrintf(const char* format, va_list args) {
  char buf[2048];
  vsnprintf(buf, sizeof buf, format, args);
  std::string line(buf);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  DebugLog& log = Log();
  if (log.lines.size() >= kMaxLines)
    log.lines.erase(log.lines.begin(), log.lines.begin() + kMaxLines / 2);
  log.lines.push_back(line);
  if (log.echo) std::fprintf(stderr, "%s\n", line.c_str());
  if (log.file) {
    std::fprintf(log.file, "%s\n", line.c_str());
    std::fflush(log.file);
  }
}

void dbgPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  dbgVPrintf(format, args);
  va_end(args);
}

namespace debug_log {
const std::vector<std::string>& Lines() { return Log().lines; }
void Clear() { Log().lines.clear(); }
bool Contains(const std::string& text) {
  for (const auto& l : Log().lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}
void SetEcho(bool to_stderr) { Log().echo = to_stderr; }
bool SetFile(const std::string& path) {
  DebugLog& log = Log();
  if (log.file) {
    std::fclose(log.file);
    log.file = nullptr;
  }
  if (path.empty()) return true;
  log.file = std::fopen(path.c_str(), "a");
  return log.file != nullptr;
}
}  // namespace debug_log
