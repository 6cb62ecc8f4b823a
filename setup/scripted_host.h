// The scripted host: runs the dialog from a short script, for tests and for
// headless runs (docs/setup-program.md describes the script). The questions
// take the queued answers, or Yes when none is queued; questions, errors and
// script failures are written to a log stream and kept in a transcript.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "setup/setup_host.h"

struct SetupScriptStep {
  enum Kind { kSelect, kSet, kPress, kAnswer };
  Kind kind = kPress;
  int control = 0;
  std::string item;  // kSelect: the item's text, compared without blanks and case
  int position = 0;  // kSelect: 1-based position given as "#n"; 0 when by text
  bool on = false;   // kSet: wanted state; kAnswer: yes
  int line = 0;      // 1-based command number in the script
  std::string text;  // the command as written
};

// Parses a script; false with a message naming the command on a syntax error.
bool ParseSetupScript(const std::string& text, std::vector<SetupScriptStep>& steps,
                      std::string& error);

class ScriptedSetupHost final : public SetupHost {
public:
  // log may be null.
  ScriptedSetupHost(std::vector<SetupScriptStep> steps, std::ostream* log);

  bool NextAction(const SetupDialog& dialog, SetupAction& action) override;
  void Refused(const SetupDialog& dialog, const SetupAction& action) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;

  // Questions and errors as "caption: text" lines, questions followed by
  // " -> yes" or " -> no".
  const std::vector<std::string>& Transcript() const { return transcript_; }
  // Why the script gave up; empty when it did not.
  const std::string& Error() const { return error_; }

private:
  void Log(const std::string& line);

  std::vector<SetupScriptStep> steps_;
  size_t next_ = 0;
  size_t current_ = 0;  // 1-based index of the step being run; 0 for none
  std::deque<bool> answers_;
  std::ostream* log_;
  std::vector<std::string> transcript_;
  std::string error_;
};
