// Layout values derived from the screen size.
#pragma once

#include <cstdint>

// {value, W / 15, H / 20, W / 25, H / 40} for screen width W and height H.
struct S_screen_metrics {
  int32_t words[5] = {};
};

// Fills the record from the graphics interface's screen size (0 x 0 without one).
void ScreenMetricsInit(S_screen_metrics* record, int32_t value);
