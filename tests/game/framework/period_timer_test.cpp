#include "game/framework/period_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The frames on which a timer lets its pass run, for a row of frame times.
template <class Timer>
std::string Runs(Timer timer, const std::vector<int32_t>& frames) {
  std::string out;
  for (int32_t dt : frames) out += timer.Advance(dt) ? 'x' : '.';
  return out;
}

TEST(PeriodTimer, RunsOncePastThePeriodAndCarriesTheRestOver) {
  S_period_timer t;
  t.Start(100);
  // Exactly a period is not enough; the 20 ms past it count towards the next.
  EXPECT_EQ(Runs(t, {50, 50, 20, 60, 30}), "..x.x");
  EXPECT_TRUE(t.Advance(101));
  EXPECT_EQ(t.elapsed, 1u);
  // A long frame runs the pass once and keeps the rest, however long.
  t.Start(100);
  EXPECT_TRUE(t.Advance(350));
  EXPECT_EQ(t.elapsed, 250u);
  EXPECT_EQ(Runs(t, {0, 0, 0}), "xx.");
}

TEST(CountdownTimer, RunsTheFrameAfterItRanOutAndWaitsAWholePeriod) {
  struct Case {
    uint8_t zero_is_out;
    std::vector<int32_t> frames;
    const char* runs;
  } cases[] = {
      // Due at once; then 100 ms count down to 0, one more frame to run out.
      {0, {16, 50, 50, 16, 16}, "x...x"},
      // At 0 it has run out already.
      {1, {16, 50, 50, 16, 16}, "x..x."},
      // What a long frame takes beyond the period is not carried over.
      {0, {16, 500, 16, 50, 50, 16}, "x.x..."},
  };
  for (const Case& c : cases) {
    S_countdown_timer t{-1, 100, c.zero_is_out};
    EXPECT_EQ(Runs(t, c.frames), c.runs) << int(c.zero_is_out);
  }
  S_countdown_timer t{40, 100, 0};
  t.MakeDue();
  EXPECT_TRUE(t.Advance(0));
  EXPECT_EQ(t.left, 100);
}

}  // namespace
