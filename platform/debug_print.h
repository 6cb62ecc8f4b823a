// The engine's debug print. Every line goes to an in-memory log that tests can
// read, to a log file when one is set, and to standard error when asked.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

void dbgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbgVPrintf(const char* format, va_list args);

namespace debug_log {
// Lines printed so far (kept up to a limit; the oldest go first).
const std::vector<std::string>& Lines();
void Clear();
// True when some line kept contains the text.
bool Contains(const std::string& text);
void SetEcho(bool to_stderr);
// Appends every line to this file from now on; empty path stops it.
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
