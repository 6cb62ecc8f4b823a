/*
 * Runs the dialog as a loop that pulls one action at a time from the host and feeds it to the
 * dialog until that ends, then turns the final state into a result and exit code.
 */
#include "setup/setup_host.h"

// The order matters: a save that succeeds after an earlier failed write still gives 0.
int SetupRunResult::ExitCode() const {
  if (aborted) return 2;
  if (saved) return 0;
  if (fatal || save_failed) return 1;
  return 0;
}

SetupRunResult RunSetup(DisplaySource& display, SettingsStore& store, SetupStringSource& strings,
                        SetupHost& host) {
  SetupDialog dialog(display, store, strings, host);
  dialog.ReadRecord();
  dialog.Start();
  bool gave_up = false;
  while (!dialog.Ended()) {
    SetupAction action;
    if (!host.NextAction(dialog, action)) {
      // Exit may be declined through a question, so the dialog can still be open afterwards.
      dialog.Command(kIdExit, SetupNotify::kClicked);
      // Nobody is left to answer again: never wait for more input.
      if (!dialog.Ended()) dialog.Abort();
      break;
    }
    bool done = false;
    switch (action.kind) {
      case SetupAction::kSelect: done = dialog.UserSelect(action.control, action.index); break;
      case SetupAction::kClick: done = dialog.UserClick(action.control); break;
      case SetupAction::kAbort:
        dialog.Abort();
        gave_up = true;
        done = true;
        break;
    }
    if (!done) host.Refused(dialog, action);
  }
  dialog.ReleaseD3D();

  SetupRunResult r;
  r.dialog_result = dialog.Result();
  r.saved = dialog.Saved();
  r.save_failed = dialog.SaveFailed();
  r.fatal = dialog.FatalErrorShown();
  // Taken from the host's own abort, so running out of input does not produce exit code 2.
  r.aborted = gave_up;
  return r;
}
