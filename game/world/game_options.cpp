/*
 * Clamps each option to its range as it is set, and converts density between its value and its
 * index in kDensityValues.
 */
#include "game/world/game_options.h"

namespace {
float ClampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int32_t ClampI(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void S_game_options::SetFloat1(float v) { view_factor_a = ClampF(v, 0.4f, 2.0f); }
void S_game_options::SetFloat2(float v) { view_factor_b = ClampF(v, 0.3f, 1.0f); }
void S_game_options::SetLevel1(int32_t v) { detail_level1 = ClampI(v, 0, 2); }
void S_game_options::SetLevel2(int32_t v) { detail_level2 = ClampI(v, 0, 2); }
void S_game_options::SetLevel3(int32_t v) { detail_level3 = ClampI(v, 0, 2); }

void S_game_options::SetDensityIndex(int32_t index) {
  // An index outside 0 to 5 lands on the nearest end: 7 stores 15, -1 stores 0.
  density = kDensityValues[ClampI(index, 0, 5)];
}

int32_t S_game_options::GetDensityIndex() const {
  for (int32_t i = 0; i < 6; ++i)
    if (kDensityValues[i] == density) return i;
  return 2;
}
