/*
 * Message and question boxes that keep their own copies of the texts, since the controls are given
 * pointers into them. The constructors fetch or copy the texts, OnOpen hands them to the controls,
 * and a key or button closes the box. The message box reports no choice, while the question box
 * returns its answer in a way that depends on whether it runs over another screen or alone.
 */
#include "game/ui/screens/message_box_screen.h"

#include "game/framework/text_db.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"

namespace {

constexpr int32_t kMessageBoxKeyEscape = 1;
constexpr int32_t kMessageBoxKeyEnter = 28;

// The text of the id, and whether there is one.
void TakeText(std::string& out, bool& present, const char* text) {
  // Null and empty differ: an empty text counts as present and is written to the control, while
  // null leaves the control as the layout made it.
  present = text != nullptr;
  out = text ? text : "";
}

}  // namespace

// ---- message box ----

C_message_box_screen::C_message_box_screen(MessageBoxKind which, uint32_t message_id,
                                           uint32_t second_id)
    : kind(which), message(g_text_db.GetText(message_id)) {
  TakeText(second, has_second, g_text_db.FindText(second_id));
}

C_message_box_screen::C_message_box_screen(MessageBoxKind which, const char* message_text,
                                           const char* second_text)
    : kind(which), message(message_text ? message_text : "") {
  TakeText(second, has_second, second_text);
}

const char* C_message_box_screen::GetName() {
  return kind == MessageBoxKind::kSimple ? "simplemessage" : "messagebox";
}

int32_t C_message_box_screen::OnOpen() {
  SetControlText(kBoxMessage, message.c_str());
  if (has_second) SetControlText(kBoxSecondText, second.c_str());
  C_menu_control* text = FindControl(kBoxMessage);
  if (!text) return 0;
  const float overflow = g_hud.MeasureText(message.c_str(), text->height,
                                           static_cast<int>(text->flags & kMenuFontMask)) -
                         text->width;
  // Only a message that is too wide changes the layout. A 300 wide text in a 220 wide control
  // overflows by 80: the frame grows by 80 and moves 40 left, and the second text moves 40 right.
  if (overflow > 0.0f) {
    if (C_menu_control* frame = FindControl(kBoxFrame)) {
      frame->width += overflow;
      frame->rel_x -= overflow * 0.5f;
    }
    text->width += overflow;
    if (C_menu_control* below = FindControl(kBoxSecondText)) below->rel_x += overflow * 0.5f;
  }
  return 0;
}

int32_t C_message_box_screen::OnKey(int32_t key, uint32_t) {
  if (key == kMessageBoxKeyEscape || key == kMessageBoxKeyEnter) Close(-1);
  return 0;
}

int32_t C_message_box_screen::OnCommand(int32_t) {
  Close(-1);
  return 0;
}

// ---- question box ----

C_question_box_screen::C_question_box_screen(uint32_t message_id, uint32_t second_id)
    : message(g_text_db.GetText(message_id)) {
  TakeText(second, has_second, g_text_db.FindText(second_id));
}

C_question_box_screen::C_question_box_screen(const char* message_text, const char* second_text)
    : message(message_text ? message_text : "") {
  TakeText(second, has_second, second_text);
}

int32_t C_question_box_screen::OnOpen() {
  SetControlText(kBoxMessage, message.c_str());
  if (has_second) SetControlText(kBoxSecondText, second.c_str());
  return 0;
}

int32_t C_question_box_screen::OnKey(int32_t key, uint32_t) {
  if (key != kMessageBoxKeyEscape) return 0;
  // A non-zero value marks a box opened over another screen, which must close only itself; with
  // zero the whole menu loop ends. A question pushed as a child therefore needs a non-zero value.
  if (value != 0)
    Close(-1);
  else
    CloseAll(0, kQuestionAnsweredNo);
  return 0;
}

int32_t C_question_box_screen::OnCommand(int32_t command) {
  if (command != kQuestionYes && command != kQuestionNo) return 0;
  const int32_t answer = command == kQuestionYes ? 1 : 0;
  // The parent receives 1 or 0, so it can tell a no from the -1 of Escape. Run alone, Escape and
  // no give the same code.
  if (value != 0)
    Close(answer);
  else
    CloseAll(answer, answer ? kQuestionAnsweredYes : kQuestionAnsweredNo);
  return 0;
}

const char* C_question_box_screen::AnswerName(int32_t code) const {
  return code == kQuestionAnsweredYes ? "yes" : code == kQuestionAnsweredNo ? "no" : nullptr;
}
