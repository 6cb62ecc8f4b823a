/*
 * Turns key 1 and two groups of commands into closing results; other input is ignored.
 */
#include "game/ui/garage_manager_screen.h"

namespace {
constexpr int32_t kRunAgain = 1273;
constexpr int32_t kDone = 1274;
}  // namespace

int32_t C_garage_manager_screen::OnKey(int32_t key, uint32_t) {
  if (key == 1) CloseAll(-1, kDone);
  return 0;
}

int32_t C_garage_manager_screen::OnCommand(int32_t command) {
  // The range is half-open: 2999 closes with 1273, 3000 does nothing.
  if (command >= 2000 && command < 3000) CloseAll(-1, kRunAgain);
  if (command == 5000) CloseAll(-1, kDone);
  return 0;
}
