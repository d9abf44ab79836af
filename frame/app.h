#pragma once
// CTenvoApp: the application object. It runs the root dialog for the whole
// life of the process.

class CTenvoDlg;

class CTenvoApp {
public:
    // Runs the root dialog until the program is closed. Returns false, as
    // there is no message loop of the application's own to run afterwards;
    // the exit status is then ExitCode().
    bool InitInstance();
    int ExitCode() const { return m_exitCode; }

    // A close request from outside the windows (the program's signals). Also
    // honoured while start-up still runs.
    void RequestClose();

    CTenvoDlg* MainWindow() const { return m_pMainWnd; }

private:
    CTenvoDlg* m_pMainWnd = nullptr;
    int m_exitCode = 0;
};

extern CTenvoApp theApp;
