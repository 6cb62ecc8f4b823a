/*
 * Sets and reads the calling thread's floating-point traps and rounding; the trap calls are glibc
 * extensions, so other libraries skip them.
 */
#include "platform/fp_state.h"

#include <cfenv>

void ResetFpState() {
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
  std::fesetround(FE_TONEAREST);
}

FpState ReadFpState() {
  FpState s;
#if defined(__GLIBC__)
  s.all_exceptions_masked = fegetexcept() == 0;
#else
  s.all_exceptions_masked = true;  // without traps there is nothing to unmask
#endif
  s.round_to_nearest = std::fegetround() == FE_TONEAREST;
  return s;
}
