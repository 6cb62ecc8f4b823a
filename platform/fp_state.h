// The floating-point state the game resets every frame: every exception
// masked (no traps: a division by zero gives an infinity) and rounding to
// nearest. Single-precision arithmetic needs no precision setting here: float
// operations are computed as floats, not in an extended format.
#pragma once

struct FpState {
  bool all_exceptions_masked;
  bool round_to_nearest;
};

void ResetFpState();
FpState ReadFpState();
