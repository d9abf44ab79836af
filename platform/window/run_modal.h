#pragma once
// Runs a Qt dialog modally. Every Qt modal loop serves the cross-thread sends,
// posts and timers of platform/window (they reach it as posted events), so a
// worker blocked in SendMessage is still answered while the dialog is up.

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace platform {

// QDialog::exec; returns its result code.
int RunModal(QDialog& dialog);

// QMenu::exec at `at` (global); the chosen action, or nullptr.
QAction* RunPopup(QMenu& menu, const QPoint& at);

// Dialogs and popup menus whose loop runs now (on the user-interface thread).
int ModalLoopsRunning();

// Cancels every running dialog and popup menu, as Escape would: each loop
// returns (a dialog Rejected, a menu with no choice) once control is back in
// it. For a close that comes from outside (a signal) while one is up: it and
// the code waiting on it live on the stack under the handler, so the windows
// they belong to may go only after they have returned.
void CancelModalLoops();

} // namespace platform
