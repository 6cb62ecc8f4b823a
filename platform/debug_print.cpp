/*
 * Formats each message once, stores it in memory with its level, then copies it with a time prefix
 * to standard error and the log file if those are on. The dbg functions all end in dbgVLog, and
 * every part shares the one DebugLog that Log() returns. SetFile and StartRotatedFile choose the
 * file; both close the previous one first, so at most one is open.
 */
#include "platform/debug_print.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
constexpr size_t kMaxLines = 20000;

// lines and levels run in parallel: index i in one belongs to index i in the other, so both must
// be added to, trimmed and cleared together.
struct DebugLog {
  std::vector<std::string> lines;
  std::vector<LogLevel> levels;
  bool echo = false;
  FILE* file = nullptr;
  std::string path;
};

DebugLog& Log() {
  static DebugLog log;
  return log;
}
}  // namespace

void dbgVLog(LogLevel level, const char* format, va_list args) {
  // A message longer than 2047 characters is cut to fit, with its terminating zero.
  char buf[2048];
  vsnprintf(buf, sizeof buf, format, args);
  std::string line(buf);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  DebugLog& log = Log();
  // At 20000 lines the oldest 10000 go at once, so the costly shift of a vector's front happens
  // once per 10000 messages and not on each one.
  if (log.lines.size() >= kMaxLines) {
    log.lines.erase(log.lines.begin(), log.lines.begin() + kMaxLines / 2);
    log.levels.erase(log.levels.begin(), log.levels.begin() + kMaxLines / 2);
  }
  log.lines.push_back(line);
  log.levels.push_back(level);
  // With neither output on, the clock is not read and no prefix is built.
  if (!log.echo && !log.file) return;
  const std::string prefix = debug_log::LinePrefix(level);
  if (log.echo) std::fprintf(stderr, "%s%s\n", prefix.c_str(), line.c_str());
  if (log.file) {
    std::fprintf(log.file, "%s%s\n", prefix.c_str(), line.c_str());
    // Flushing each line hands it to the system at once, so the last messages before a crash are
    // in the file.
    std::fflush(log.file);
  }
}

void dbgVPrintf(const char* format, va_list args) { dbgVLog(LogLevel::kInfo, format, args); }

void dbgPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  dbgVLog(LogLevel::kInfo, format, args);
  va_end(args);
}

void dbgWarn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  dbgVLog(LogLevel::kWarning, format, args);
  va_end(args);
}

void dbgError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  dbgVLog(LogLevel::kError, format, args);
  va_end(args);
}

namespace debug_log {
const std::vector<std::string>& Lines() { return Log().lines; }
const std::vector<LogLevel>& Levels() { return Log().levels; }
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kInfo: return "info";
    case LogLevel::kWarning: return "warning";
    case LogLevel::kError: return "error";
  }
  return "info";
}
std::string LinePrefix(LogLevel level) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char out[64];
  // The stamp takes 19 characters, the milliseconds 4, the space 1 and the padded level 8: 32 in
  // all, well inside the buffer.
  std::snprintf(out, sizeof out, "%s.%03d %-8s", stamp, static_cast<int>(ms), LevelName(level));
  return out;
}
void Clear() {
  Log().lines.clear();
  Log().levels.clear();
}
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
  // Cleared before the open, so FilePath() is empty after a failure as well as after a stop.
  log.path.clear();
  if (path.empty()) return true;
  log.file = std::fopen(path.c_str(), "a");
  if (!log.file) return false;
  // A file that opens but takes nothing (a full disk, /dev/full) would lose
  // the whole run's log without a word: its first line must reach it.
  const bool written =
      std::fprintf(log.file, "%slog opened\n", LinePrefix(LogLevel::kInfo).c_str()) > 0 &&
      std::fflush(log.file) == 0;
  if (!written) {
    std::fclose(log.file);
    log.file = nullptr;
    return false;
  }
  log.path = path;
  return true;
}

bool StartRotatedFile(const std::string& path, int keep) {
  SetFile("");
  if (path.empty()) return false;
  auto open_log = [&](int extra) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | extra, 0644);
  };
  // Opened without O_TRUNC, because until the lock is tried another process may be writing to this
  // file and its lines must survive.
  int fd = open_log(0);
  if (fd < 0) return false;
  struct stat st {};
  // Only the holder moves the logs along; a log that another process holds
  // (a second copy of the game) is added to.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
    // Runs from the highest number down so no log is overwritten before it has moved. With keep 3,
    // .2 becomes .3 and .1 becomes .2, which leaves .1 free for the current file.
    for (int i = keep; i > 1; --i)
      std::rename((path + "." + std::to_string(i - 1)).c_str(),
                  (path + "." + std::to_string(i)).c_str());
    if (keep < 1) {
      if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
      }
    } else if (std::rename(path.c_str(), (path + ".1").c_str()) == 0) {
      ::close(fd);
      // The old descriptor follows the renamed file, so the path must be opened again to get a new
      // one, and the lock taken anew on it.
      fd = open_log(O_TRUNC);
      if (fd < 0) return false;
      (void)::flock(fd, LOCK_EX | LOCK_NB);
    }
    // A log that cannot be moved aside is added to: nothing earlier is lost.
  }
  // From here the stream owns the descriptor: closing it in SetFile also gives up the lock.
  FILE* file = ::fdopen(fd, "a");
  if (!file) {
    ::close(fd);
    return false;
  }
  DebugLog& log = Log();
  log.file = file;
  log.path = path;
  return true;
}

const std::string& FilePath() { return Log().path; }
}  // namespace debug_log
