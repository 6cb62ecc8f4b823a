/*
 * Routes traced service calls and the test's own notes into the living log through one file-wide
 * pointer. The constructor installs the trace hook and the destructor removes it, so logs must not
 * overlap in lifetime.
 */
#include "tests/support/service_call_log.h"

#include <algorithm>

#include "game/world/mission_trace.h"

namespace {
ServiceCallLog* g_live_log = nullptr;
}  // namespace

ServiceCallLog::ServiceCallLog() {
  g_live_log = this;
  g_mission_trace = &ServiceCallLog::Trace;
}

ServiceCallLog::~ServiceCallLog() {
  g_mission_trace = nullptr;
  g_live_log = nullptr;
}

void ServiceCallLog::Note(const std::string& entry) {
  if (g_live_log) g_live_log->calls_.push_back(entry);
}

void ServiceCallLog::Trace(const char* call) {
  if (!g_live_log) return;
  // Logged before the callback runs, so on_call already finds this call in Calls(). Note does not
  // run the callback.
  g_live_log->calls_.push_back(call);
  if (g_live_log->on_call) g_live_log->on_call(call);
}

int ServiceCallLog::IndexOf(const std::string& entry) const {
  auto it = std::find(calls_.begin(), calls_.end(), entry);
  return it == calls_.end() ? -1 : static_cast<int>(it - calls_.begin());
}

int ServiceCallLog::Count(const std::string& entry) const {
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), entry));
}
