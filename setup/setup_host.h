// The setup program's main routine and the host its dialog runs behind: the
// host shows the dialog, brings the person's actions and answers the
// questions. There are two hosts: the terminal front end for a person and the
// scripted host for tests and headless runs.
#pragma once

#include "setup/setup_dialog.h"

struct SetupAction {
  enum Kind { kSelect, kClick, kAbort };
  Kind kind = kClick;
  int control = 0;
  int index = -1;  // kSelect: the item's position in the list
};

class SetupHost : public SetupMessages {
public:
  // The person's next action. False when there is no more input: the dialog
  // is then closed as by its close box.
  virtual bool NextAction(const SetupDialog& dialog, SetupAction& action) = 0;
  // The dialog refused the last action (the control cannot be used or the
  // item does not exist).
  virtual void Refused(const SetupDialog& dialog, const SetupAction& action) = 0;
};

struct SetupRunResult {
  int dialog_result = 0;     // 0 saved or ended by an error, -1 left without saving
  bool saved = false;        // the record was stored
  bool save_failed = false;  // a write of the record failed
  bool fatal = false;        // the display devices could not be enumerated
  bool aborted = false;      // the host gave up (script error)

  // 0 when the dialog ended normally (saved, or left with "Exit"); 1 when it
  // ended on an error or with the record not stored after a failed write;
  // 2 when the host gave up.
  int ExitCode() const;
};

// Reads the record, runs the dialog until it ends, releases the display.
SetupRunResult RunSetup(DisplaySource& display, SettingsStore& store, SetupStringSource& strings,
                        SetupHost& host);
