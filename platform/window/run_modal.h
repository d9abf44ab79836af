#pragma once
// Runs a Qt dialog modally. Every Qt modal loop serves the cross-thread sends,
// posts and timers of platform/window (they reach it as posted events), so a
// worker blocked in SendMessage is still answered while the dialog is up.

class QDialog;

namespace platform {

// QDialog::exec; returns its result code.
int RunModal(QDialog& dialog);

// Dialogs whose modal loop runs now (on the user-interface thread).
int ModalDialogsRunning();

// Cancels every running modal dialog, as its close box would: each loop
// returns Rejected once control is back in it. For a close that comes from
// outside (a signal) while a dialog is up: the dialog and the code waiting
// on it live on the stack under the handler, so the windows they belong to
// may go only after they have returned.
void CancelModalDialogs();

} // namespace platform
