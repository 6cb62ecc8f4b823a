// Message boxes. There is no desktop to show them on: every box is written to
// standard error (when echo is on) and kept in a log that tests can read, and
// its answer comes from a queue of scripted answers (tests, headless runs).
// With the queue empty a box gets its first button: OK, Yes or Retry.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

enum class BoxButtons { kOk, kYesNo, kYesNoCancel, kRetryCancel, kOkCancel };
enum class BoxIcon { kNone, kError, kWarning };
enum class BoxAnswer { kOk, kCancel, kYes, kNo, kRetry };

// The box's first button, the answer when nothing is scripted.
BoxAnswer FirstButton(BoxButtons buttons);
bool HasButton(BoxButtons buttons, BoxAnswer answer);

struct BoxRecord {
  const void* owner = nullptr;  // the owner window, or none
  std::string caption;          // empty: no caption
  std::string text;             // exactly as given, "\r\n" and all
  BoxButtons buttons = BoxButtons::kOk;
  BoxIcon icon = BoxIcon::kNone;
  BoxAnswer answer = BoxAnswer::kOk;
};

class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;
  // Shows the box and waits for the answer.
  virtual BoxAnswer Show(const void* owner, std::string_view text, std::string_view caption,
                         BoxButtons buttons, BoxIcon icon) = 0;
};

// The headless boxes: both what a run uses and what tests install.
class HeadlessMessageBoxes final : public MessageBoxes {
public:
  // The log keeps this many boxes; the oldest half goes when it is full.
  static constexpr size_t kMaxLog = 10000;

  BoxAnswer Show(const void* owner, std::string_view text, std::string_view caption,
                 BoxButtons buttons, BoxIcon icon) override;

  // Answers for the next boxes, in order. An answer that is not a button of
  // its box is used up and the box gets its first button.
  void QueueAnswer(BoxAnswer answer) { answers_.push_back(answer); }
  void ClearAnswers() { answers_.clear(); }
  size_t QueuedAnswers() const { return answers_.size(); }

  // Writes each box to standard error; on by default.
  void SetEcho(bool to_stderr) { echo_ = to_stderr; }
  const std::vector<BoxRecord>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

private:
  std::deque<BoxAnswer> answers_;
  std::vector<BoxRecord> log_;
  bool echo_ = true;
};

// The boxes in use (a process-wide HeadlessMessageBoxes unless a test installs
// others); nullptr restores the default.
MessageBoxes& GetMessageBoxes();
void SetMessageBoxes(MessageBoxes* boxes);
// The process-wide headless boxes, for the entry point's scripted answers.
HeadlessMessageBoxes& DefaultMessageBoxes();
