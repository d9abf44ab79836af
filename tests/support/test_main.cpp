#include "platform/thread/realtime_guard.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Allocations that system libraries keep for the life of the process; only
// read when the tests are built with the leak checker.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libpulse\nleak:libX11\nleak:libxcb\n"
           "leak:libQt5Core\nleak:libQt5Gui\nleak:libQt5Widgets\nleak:libqoffscreen\n"
           "leak:libqxcb\nleak:libglib\nleak:libSDL2\nleak:libasound\n"
           // a name kept by libcdio when a damaged cue sheet fails to open
           "leak:libcdio.so\n";
}

// Every test runs with a Qt application, so window and timer code works
// without a display unless a test asks for one, and with the real-time guard
// armed.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // A render that reaches code forbidden on the audio thread fails its test.
    platform::SetRealtimeViolationHandler(&platform::AbortOnRealtimeViolation);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
