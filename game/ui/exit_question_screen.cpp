/*
 * Picks both the question's text and the code for yes from the variant; the yes answer closes all
 * the screens, while no closes just this one.
 */
#include "game/ui/exit_question_screen.h"

namespace {
constexpr int32_t kQuestionText = 130;
constexpr int32_t kYes = 138;
constexpr int32_t kNo = 139;
}  // namespace

int32_t C_exit_question_screen::OnOpen() {
  SetControlTextId(kQuestionText, variant == ExitQuestion::kQuitGame ? 119 : 149);
  return 0;
}

int32_t C_exit_question_screen::OnCommand(int32_t command) {
  if (command == kYes) CloseAll(-1, variant == ExitQuestion::kQuitGame ? 24 : 33);
  if (command == kNo) Close(-1);
  return 0;
}
