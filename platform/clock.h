// The one clock behind every time the game reads: the millisecond counter
// (timeGetTime, GetTickCount), the local date and time (GetLocalTime), the
// frame timer of YGraph and the seed of the random generator.
//
// An interactive run uses real time. Tests and headless runs use a manual
// clock, so that runs repeat exactly. The manual clock moves when the input
// script advances a frame, and every read of the millisecond counter moves it
// by a small step so that a busy-wait loop over the counter still ends.
#pragma once

#include <cstdint>

struct S_local_time {
  uint16_t year = 2000, month = 1, day_of_week = 6, day = 1;
  uint16_t hour = 12, minute = 0, second = 0, milliseconds = 0;
};

class Clock {
public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps at 32 bits like the original.
  virtual uint32_t NowMs() = 0;
  virtual S_local_time LocalTime() = 0;
  // Lets ms pass: the real clock sleeps and answers true; a manual clock
  // moves only with the input script and answers false at once.
  virtual bool Wait(uint32_t ms) {
    (void)ms;
    return false;
  }
};

class RealClock final : public Clock {
public:
  uint32_t NowMs() override;
  S_local_time LocalTime() override;
  bool Wait(uint32_t ms) override;
};

class ManualClock final : public Clock {
public:
  explicit ManualClock(uint32_t start_ms = 0, uint32_t read_step_ms = 1)
      : now_(start_ms), read_step_(read_step_ms) {}
  // Each read returns the current time, then moves it by the read step.
  uint32_t NowMs() override {
    uint32_t t = now_;
    now_ += read_step_;
    return t;
  }
  // Local time: the start time given by SetLocalStart plus the elapsed clock.
  S_local_time LocalTime() override;
  uint32_t Peek() const { return now_; }
  void Advance(uint32_t ms) { now_ += ms; }
  void Set(uint32_t ms) { now_ = ms; }
  void SetReadStep(uint32_t ms) { read_step_ = ms; }
  void SetLocalStart(const S_local_time& t) { local_start_ = t; }

private:
  uint32_t now_;
  uint32_t read_step_;
  S_local_time local_start_{};
};

// The clock in use. Starts as a manual clock; the entry point switches to the
// real clock for an interactive run. Tests may install their own.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the default manual clock
ManualClock& DefaultManualClock();

// The calls the game makes, under the names it uses.
inline uint32_t timeGetTime() { return GetClock().NowMs(); }
inline uint32_t GetTickCount() { return GetClock().NowMs(); }
inline S_local_time GetLocalTime() { return GetClock().LocalTime(); }
