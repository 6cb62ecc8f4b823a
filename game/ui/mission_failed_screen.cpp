#include "game/ui/mission_failed_screen.h"

#include "game/framework/text_db.h"
#include "game/ui/freeride.h"
#include "game/ui/menu/menu_control.h"

namespace {
constexpr int32_t kReason = 100;
constexpr int32_t kRestart = 1000;
constexpr int32_t kLeave = 1002;
constexpr int32_t kFailedFrame = 10;
}  // namespace

int32_t C_mission_failed_screen::OnOpen() {
  SetControlText(kReason, g_text_db.FindText(text_id));
  // The reason's own extent (a wrapped text's height) moves the buttons
  // down and grows the frame, half upwards, so the box stays centred.
  if (const C_menu_control* reason = FindControl(kReason)) {
    const float grow = reason->GetFloat();
    for (int32_t id : {kRestart, kLeave})
      if (C_menu_control* button = FindControl(id)) button->rel_y += grow;
    if (C_menu_control* frame = FindControl(kFailedFrame)) {
      frame->height += grow;
      frame->rel_y -= grow * 0.5f;
    }
  }
  if (g_game_start_option != 0) {
    EnableControl(kRestart, false);
    SetFocusExact(kLeave);
  }
  return 0;
}

int32_t C_mission_failed_screen::OnCommand(int32_t command) {
  if (command == kRestart) CloseAll(-1, 1277);
  if (command == kLeave) CloseAll(-1, 1275);
  return 0;
}
