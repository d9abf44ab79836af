#include "platform/thread/realtime_guard.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

// Allocations that system libraries keep for the life of the process; only
// read when the tests are built with the leak checker.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libpulse\nleak:libX11\nleak:libxcb\n"
           "leak:libQt5Core\nleak:libQt5Gui\nleak:libQt5Widgets\nleak:libqoffscreen\n"
           "leak:libqxcb\nleak:libglib\nleak:libSDL2\nleak:libasound\n"
           // Mesa, kept loaded to the end (below)
           "leak:_dri.so\nleak:libGLX_mesa\nleak:libglapi\n"
           // a name kept by libcdio when a damaged cue sheet fails to open
           "leak:libcdio.so\n";
}

namespace {

// The OpenGL driver (Mesa's dri module) is unloaded when the display closes,
// before the leak checker looks: what it keeps to the end would then show
// from an unknown module that no suppression can name. Kept loaded, its
// allocations carry its name.
void KeepOpenGLDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_NOLOAD);
}

} // namespace

// Every test runs with a Qt application, so window and timer code works
// without a display unless a test asks for one, and with the real-time guard
// armed.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Each test process keeps the play lists it saves to itself: tests run in
    // parallel, and a default list shared between them would be a race.
    char data[] = "/tmp/tenvo-test-data.XXXXXX";
    const bool ownData = !std::getenv("XDG_DATA_HOME") && mkdtemp(data);
    if (ownData)
        setenv("XDG_DATA_HOME", data, 1);
    ::testing::InitGoogleTest(&argc, argv);
    // A render that reaches code forbidden on the audio thread fails its test.
    platform::SetRealtimeViolationHandler(&platform::AbortOnRealtimeViolation);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    KeepOpenGLDriversLoaded();
    if (ownData)
        std::filesystem::remove_all(data);
    return result;
}
