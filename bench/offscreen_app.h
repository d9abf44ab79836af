#pragma once
// The Qt application a bench's windows need, on the offscreen platform
// unless the caller chose one, made on first use and kept for the run.

#include <QApplication>

#include <cstdlib>

inline QApplication& OffscreenApp(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}
