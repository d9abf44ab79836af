/*
 * Runs the root dialog as the whole program and passes outside close requests to it.
 */
#include "frame/app.h"

#include "frame/root_dialog.h"

CTenvoApp theApp;

bool CTenvoApp::InitInstance()
{
    CTenvoDlg dialog;
    // Set before DoModal so that RequestClose can reach the dialog during start-up, and cleared
    // afterwards because the dialog is a local.
    m_pMainWnd = &dialog;
    m_exitCode = dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

void CTenvoApp::RequestClose()
{
    if (m_pMainWnd)
        m_pMainWnd->OnCancel();
}
