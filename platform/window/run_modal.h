#pragma once
// Runs a Qt dialog modally. Every Qt modal loop serves the cross-thread sends,
// posts and timers of platform/window (they reach it as posted events), so a
// worker blocked in SendMessage is still answered while the dialog is up.

class QDialog;

namespace platform {

// QDialog::exec; returns its result code.
int RunModal(QDialog& dialog);

} // namespace platform
