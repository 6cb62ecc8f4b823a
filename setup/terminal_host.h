// The terminal front end for a person: shows the dialog as numbered lines,
// reads a number to use a control, lists the items of a list to choose from,
// and asks the questions as yes/no prompts.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "setup/setup_host.h"

class TerminalSetupHost final : public SetupHost {
public:
  TerminalSetupHost(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  bool NextAction(const SetupDialog& dialog, SetupAction& action) override;
  void Refused(const SetupDialog& dialog, const SetupAction& action) override;
  // At the end of input a question takes its first button, Yes.
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;

private:
  // Draws the dialog; fills the numbered controls in the order shown.
  void Show(const SetupDialog& dialog, std::vector<int>& numbered);
  bool ReadLine(std::string& line);

  std::istream& in_;
  std::ostream& out_;
};
