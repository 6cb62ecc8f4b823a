// The engine's debug print. Every line goes to an in-memory log that tests can
// read, to a log file when one is set, and to standard error when asked. In
// the file and on standard error a line starts with its wall-clock time and
// its level ("2026-12-18 08:41:07.215 error "); the in-memory lines hold the
// message alone.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

enum class LogLevel { kInfo, kWarning, kError };

// An informative line: what the game did.
void dbgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Something the run goes on without (a damaged optional file, a fall-back).
void dbgWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Something that failed (a file that cannot be read, a mission not loaded).
void dbgError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbgVPrintf(const char* format, va_list args);
void dbgVLog(LogLevel level, const char* format, va_list args);

namespace debug_log {
// Lines printed so far (kept up to a limit; the oldest go first).
const std::vector<std::string>& Lines();
// The level of each of Lines(), at the same index.
const std::vector<LogLevel>& Levels();
// The word a level is written with: "info", "warning", "error".
const char* LevelName(LogLevel level);
// The prefix a line gets in the file: the local time with milliseconds and the
// level, padded so that the messages line up ("2026-12-18 08:41:07.215 info    ").
std::string LinePrefix(LogLevel level);
void Clear();
// True when some line kept contains the text.
bool Contains(const std::string& text);
void SetEcho(bool to_stderr);
// Appends every line to this file from now on; empty path stops it. False
// when the file cannot be opened or a first write to it fails (a full disk,
// /dev/full).
bool SetFile(const std::string& path);
// Starts a log file that runs share: when no running process holds it, the
// earlier logs move up (path.1 to path.keep, the oldest dropped) and a fresh
// file begins, held by this process until its file is closed; when another
// process holds it (a second copy of the game), lines are appended to it.
// False when it cannot be opened or written.
bool StartRotatedFile(const std::string& path, int keep);
// The file lines go to; empty when none.
const std::string& FilePath();
}  // namespace debug_log
