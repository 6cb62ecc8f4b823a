// The timers of periodic passes: a pass that spreads costly work over frames
// asks its timer once per frame, with the frame's milliseconds, whether to run.
// Two kinds keep their own rhythm: a gathering timer carries the time past its
// period over to the next one; a countdown waits a whole period after each run.
#pragma once

#include <cstdint>

// Gathers the frames' milliseconds; once more than a period has gathered, the
// period is taken off (the rest carries over) and the pass runs.
struct S_period_timer {
  uint32_t elapsed = 0;
  uint32_t period = 200;

  // Starts gathering from nothing towards the period.
  void Start(uint32_t new_period) {
    elapsed = 0;
    period = new_period;
  }
  // True when the pass runs in this frame.
  bool Advance(int32_t dt_ms) {
    elapsed += static_cast<uint32_t>(dt_ms);
    if (elapsed <= period) return false;
    elapsed -= period;
    return true;
  }
};

// Counts the frames' milliseconds down; the frame after it has run out the
// pass runs and a new period starts. Below 0 it has run out; at 0 it has run
// out only when zero_is_out is set.
struct S_countdown_timer {
  int32_t left = -1;
  int32_t period = 0;
  uint8_t zero_is_out = 0;

  // The pass runs at the next Advance.
  void MakeDue() { left = -1; }
  // True when the pass runs in this frame.
  bool Advance(int32_t dt_ms) {
    if (left > 0 || (left == 0 && !zero_is_out)) {
      left -= dt_ms;
      return false;
    }
    left = period;
    return true;
  }
};
