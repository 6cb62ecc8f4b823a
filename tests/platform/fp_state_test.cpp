/*
 * Spoils the floating-point state with another rounding mode and, where the library allows it,
 * trapping exceptions, then checks that the reset undoes both.
 */
#include "platform/fp_state.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>

namespace {
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
}  // namespace

TEST(FpState, ResetMasksExceptionsAndRoundsToNearest) {
  // volatile keeps the divisions from being done at compile time, where the rounding mode set
  // below would not apply.
  volatile float one = 1.0f, three = 3.0f, zero = 0.0f;
  std::fesetround(FE_DOWNWARD);
  EXPECT_EQ(Bits(one / three), 0x3EAAAAAAu);  // the mode is really in effect
#if defined(__GLIBC__)
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  EXPECT_FALSE(ReadFpState().all_exceptions_masked);
#endif
  EXPECT_FALSE(ReadFpState().round_to_nearest);

  ResetFpState();
  FpState s = ReadFpState();
  EXPECT_TRUE(s.all_exceptions_masked);
  EXPECT_TRUE(s.round_to_nearest);
  EXPECT_EQ(Bits(one / three), 0x3EAAAAABu);
  EXPECT_TRUE(std::isinf(one / zero));  // no trap
  EXPECT_TRUE(std::isnan(zero / zero));
}
