/*
 * Maps row commands 100 to 199 to profiles 0 to 99 and ends the menu loop with the chosen or quit
 * code.
 */
#include "game/ui/profile_screen.h"

#include "game/framework/profile.h"

namespace {
constexpr int32_t kFirstProfileRow = 100;
constexpr int32_t kQuit = 203;
}  // namespace

int32_t C_profile_screen::OnCommand(int32_t command) {
  if (command == kQuit) {
    CloseAll(-1, kProfileScreenQuit);
  } else if (command >= kFirstProfileRow && command < kFirstProfileRow + 100) {
    const int32_t k = command - kFirstProfileRow;
    // Without such a profile the current selection stays.
    if (k < g_profile.NumProfiles()) g_profile.SelectProfile(k);
    CloseAll(-1, kProfileScreenChosen);
  }
  return 0;
}
