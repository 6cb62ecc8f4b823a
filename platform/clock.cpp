/*
 * Supplies the time of day and a millisecond counter, either from the system or from a counter
 * moved by hand. GetClock hands out whichever clock SetClock installed last and falls back to one
 * shared manual clock, so time stands under the program's control until a real clock is installed.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

uint32_t RealClock::NowMs() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the counter wraps after about 49.7 days; unsigned
  // differences stay right across one wrap.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool RealClock::Wait(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}

S_local_time RealClock::LocalTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  S_local_time lt;
  lt.year = static_cast<uint16_t>(tm.tm_year + 1900);
  lt.month = static_cast<uint16_t>(tm.tm_mon + 1);
  lt.day_of_week = static_cast<uint16_t>(tm.tm_wday);
  lt.day = static_cast<uint16_t>(tm.tm_mday);
  lt.hour = static_cast<uint16_t>(tm.tm_hour);
  lt.minute = static_cast<uint16_t>(tm.tm_min);
  lt.second = static_cast<uint16_t>(tm.tm_sec);
  lt.milliseconds =
      static_cast<uint16_t>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return lt;
}

S_local_time ManualClock::LocalTime() {
  // Elapsed time added to the start's time of day; the date does not roll,
  // which is enough for the clocks and timestamps the game shows.
  uint64_t day_ms = 24ull * 3600 * 1000;
  uint64_t start =
      ((local_start_.hour * 60ull + local_start_.minute) * 60 + local_start_.second) * 1000 +
      local_start_.milliseconds;
  // A start of 23:59:59.500 is 86399500 ms; 1000 ms later the remainder is 500, giving
  // 00:00:00.500 on the same date.
  uint64_t t = (start + now_) % day_ms;
  S_local_time lt = local_start_;
  lt.milliseconds = static_cast<uint16_t>(t % 1000);
  t /= 1000;
  lt.second = static_cast<uint16_t>(t % 60);
  t /= 60;
  lt.minute = static_cast<uint16_t>(t % 60);
  lt.hour = static_cast<uint16_t>(t / 60);
  return lt;
}

namespace {
// Not owned: an installed clock must outlive its use here.
Clock* g_clock_in_use = nullptr;
}

ManualClock& DefaultManualClock() {
  static ManualClock clock;
  return clock;
}

Clock& GetClock() { return g_clock_in_use ? *g_clock_in_use : DefaultManualClock(); }

void SetClock(Clock* clock) { g_clock_in_use = clock; }
