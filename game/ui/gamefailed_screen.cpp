/*
 * Shows the reason for a failed mission and closes all screens with 1277 for restart or 1275 for
 * leaving.
 */
#include "game/ui/gamefailed_screen.h"

#include "game/framework/text_db.h"
#include "game/ui/freeride.h"

namespace {
constexpr int32_t kReason = 100;
constexpr int32_t kRestart = 1000;
constexpr int32_t kLeave = 1002;
}  // namespace

int32_t C_gamefailed_screen::OnOpen() {
  SetControlText(kReason, g_text_db.FindText(text_id));
  // During a free-ride start restart is disabled, so the focus goes to the leave control.
  if (g_game_start_option != 0) {
    EnableControl(kRestart, false);
    SetFocusExact(kLeave);
  }
  return 0;
}

int32_t C_gamefailed_screen::OnCommand(int32_t command) {
  if (command == kRestart) CloseAll(-1, 1277);
  if (command == kLeave) CloseAll(-1, 1275);
  return 0;
}
