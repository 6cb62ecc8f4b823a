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
}  // namespace debug_log
