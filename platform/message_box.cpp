/*
 * Answers message boxes without a screen. Show starts from the box's first button, lets the front
 * of a queue of scripted answers replace it, echoes the box to standard error if that is on, and
 * adds a record to a bounded log. Callers reach it through GetMessageBoxes, which gives the object
 * installed with SetMessageBoxes or else one process-wide HeadlessMessageBoxes.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace {
// Not owned: an installed object must outlive its use here, until another pointer or nullptr is
// set.
MessageBoxes* g_boxes_in_use = nullptr;

const char* ButtonsName(BoxButtons b) {
  switch (b) {
    case BoxButtons::kOk: return "OK";
    case BoxButtons::kYesNo: return "Yes/No";
    case BoxButtons::kYesNoCancel: return "Yes/No/Cancel";
    case BoxButtons::kRetryCancel: return "Retry/Cancel";
    case BoxButtons::kOkCancel: return "OK/Cancel";
  }
  return "?";
}

const char* AnswerName(BoxAnswer a) {
  switch (a) {
    case BoxAnswer::kOk: return "OK";
    case BoxAnswer::kCancel: return "Cancel";
    case BoxAnswer::kYes: return "Yes";
    case BoxAnswer::kNo: return "No";
    case BoxAnswer::kRetry: return "Retry";
  }
  return "?";
}
}  // namespace

BoxAnswer FirstButton(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::kYesNo:
    case BoxButtons::kYesNoCancel: return BoxAnswer::kYes;
    case BoxButtons::kRetryCancel: return BoxAnswer::kRetry;
    case BoxButtons::kOk:
    case BoxButtons::kOkCancel: break;
  }
  return BoxAnswer::kOk;
}

bool HasButton(BoxButtons buttons, BoxAnswer a) {
  switch (buttons) {
    case BoxButtons::kOk: return a == BoxAnswer::kOk;
    case BoxButtons::kYesNo: return a == BoxAnswer::kYes || a == BoxAnswer::kNo;
    case BoxButtons::kYesNoCancel:
      return a == BoxAnswer::kYes || a == BoxAnswer::kNo || a == BoxAnswer::kCancel;
    case BoxButtons::kRetryCancel: return a == BoxAnswer::kRetry || a == BoxAnswer::kCancel;
    case BoxButtons::kOkCancel: return a == BoxAnswer::kOk || a == BoxAnswer::kCancel;
  }
  return false;
}

BoxAnswer HeadlessMessageBoxes::Show(const void* owner, std::string_view text,
                                     std::string_view caption, BoxButtons buttons, BoxIcon icon) {
  BoxAnswer answer = FirstButton(buttons);
  if (!answers_.empty()) {
    // With kYesNo and a queued kCancel the answer stays kYes, and the pop below still uses up
    // kCancel.
    if (HasButton(buttons, answers_.front())) answer = answers_.front();
    answers_.pop_front();
  }
  if (echo_) {
    // The caption and text go out byte for byte.
    std::fprintf(stderr, "[message box%s, %s] ",
                 icon == BoxIcon::kError     ? ", error"
                 : icon == BoxIcon::kWarning ? ", warning"
                                             : "",
                 ButtonsName(buttons));
    // A string_view need not end in a zero byte, so its length is passed; fwrite also keeps a
    // percent sign from being read as a format.
    std::fwrite(caption.data(), 1, caption.size(), stderr);
    std::fputc('\n', stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fprintf(stderr, "\n[answer: %s]\n", AnswerName(answer));
  }
  // At 10000 records the oldest 5000 go in one erase, so the rest are shifted once per 5000 boxes
  // and not for each new one.
  if (log_.size() >= kMaxLog) log_.erase(log_.begin(), log_.begin() + kMaxLog / 2);
  log_.push_back({owner, std::string(caption), std::string(text), buttons, icon, answer});
  return answer;
}

HeadlessMessageBoxes& DefaultMessageBoxes() {
  static HeadlessMessageBoxes boxes;
  return boxes;
}

MessageBoxes& GetMessageBoxes() { return g_boxes_in_use ? *g_boxes_in_use : DefaultMessageBoxes(); }

void SetMessageBoxes(MessageBoxes* boxes) { g_boxes_in_use = boxes; }
