#pragma once
// CAboutDlg: the about box of the root dialog's system menu.

#include "resources/strings.h"

class QDialog;

class CAboutDlg {
public:
    static constexpr int kDialogId = 100;
    static constexpr unsigned kSystemMenuCommand = resources::kAboutMenuCommand;
    static constexpr const char* kMenuText = resources::kAboutMenuText;

    // Runs the box modally until OK; returns its result.
    int DoModal();
    // The box, built for showing (tests look at it before running it).
    static QDialog* Create();
};
