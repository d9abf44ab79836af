#include "platform/window/run_modal.h"

#include "platform/thread/realtime_guard.h"

#include <QDialog>
#include <QPointer>

#include <vector>

namespace platform {

namespace {

// Innermost last; user-interface thread only.
std::vector<QPointer<QDialog>>& Running()
{
    static std::vector<QPointer<QDialog>> running;
    return running;
}

} // namespace

int RunModal(QDialog& dialog)
{
    AssertNotRealtime("RunModal");
    Running().emplace_back(&dialog);
    const int result = dialog.exec();
    Running().pop_back();
    return result;
}

int ModalDialogsRunning() { return static_cast<int>(Running().size()); }

void CancelModalDialogs()
{
    // A copy: a rejected dialog's handlers may run a loop of their own.
    const std::vector<QPointer<QDialog>> running = Running();
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (!it->isNull())
            (*it)->reject();
}

} // namespace platform
