// One call log shared by the mission's service trace and the test's own
// stand-ins (actors that note their slots): while a ServiceCallLog lives,
// every traced service call and every Note lands in it, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ServiceCallLog {
public:
  ServiceCallLog();
  ~ServiceCallLog();
  ServiceCallLog(const ServiceCallLog&) = delete;
  ServiceCallLog& operator=(const ServiceCallLog&) = delete;

  // Adds an entry to the live log, if there is one.
  static void Note(const std::string& entry);

  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // Index of the first entry equal to the text, or -1.
  int IndexOf(const std::string& entry) const;
  int Count(const std::string& entry) const;
  // Runs after each traced service call is logged (a test reads state there).
  std::function<void(const std::string&)> on_call;

private:
  static void Trace(const char* call);
  std::vector<std::string> calls_;
};
