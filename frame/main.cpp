// The program's entry: the Qt application, the close signals, the test seams
// of the environment, then the application object's run.

#include "frame/app.h"
#include "platform/system/platform_facts.h"
#include "platform/thread/thread.h"
#include "platform/window/scripted_dialogs.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

// Allocations that system libraries keep for the life of the process; only
// read when the program is built with the leak checker.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libpulse\nleak:libX11\nleak:libxcb\n"
           "leak:libQt5Core\nleak:libQt5Gui\nleak:libQt5Widgets\nleak:libqxcb\n"
           "leak:libglib\nleak:libSDL2\nleak:libasound\n";
}

namespace {

// SIGTERM and SIGINT only write a byte here; the close runs in the loop.
int g_signalPipe[2] = {-1, -1};

void OnCloseSignal(int)
{
    // The interrupted code may be about to read errno: the write keeps it.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(g_signalPipe[0], &byte, 1);
    errno = savedErrno;
}

void InstallCloseSignals(QApplication& app)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(g_signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        theApp.RequestClose();
    });
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// TENVO_INJECT_PLATFORM=old-sound-layer or old-system starts the program as
// on such a platform; TENVO_SCRIPTED_DIALOGS=1 answers every dialog at once
// and prints what it showed to the standard error. Both are for tests.
void ApplyTestSeams(std::unique_ptr<platform::ScriptedDialogs>& dialogs)
{
    if (const char* inject = std::getenv("TENVO_INJECT_PLATFORM")) {
        platform::PlatformFacts facts = platform::GetPlatformFacts();
        if (std::strcmp(inject, "old-sound-layer") == 0)
            facts.soundLayerSufficient = false;
        else if (std::strcmp(inject, "old-system") == 0)
            facts.oldPlatform = true;
        platform::InjectPlatformFacts(facts);
    }
    if (const char* scripted = std::getenv("TENVO_SCRIPTED_DIALOGS"); scripted && *scripted == '1') {
        dialogs = std::make_unique<platform::ScriptedDialogs>();
        dialogs->whileShown = [](const platform::ScriptedDialogs::Shown& shown) {
            std::fprintf(stderr, "dialog: %s\n", shown.text.c_str());
            std::fflush(stderr);
        };
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::RaiseInterfaceThread();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallCloseSignals(app);
    std::unique_ptr<platform::ScriptedDialogs> dialogs;
    ApplyTestSeams(dialogs);
    theApp.InitInstance();
    return theApp.ExitCode();
}
