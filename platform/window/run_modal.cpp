/*
 * Runs Qt dialogs and popup menus and keeps a stack of those whose loops are running, so that
 * CancelModalLoops can end them from the innermost outward. Each run pushes before exec and pops
 * after it, which fits because nested loops return in reverse order.
 */
#include "platform/window/run_modal.h"

#include "platform/thread/realtime_guard.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>

#include <vector>

namespace platform {

namespace {

// Innermost last; user-interface thread only.
std::vector<QPointer<QWidget>>& Running()
{
    static std::vector<QPointer<QWidget>> running;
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

QAction* RunPopup(QMenu& menu, const QPoint& at)
{
    Running().emplace_back(&menu);
    QAction* chosen = menu.exec(at);
    Running().pop_back();
    return chosen;
}

int ModalLoopsRunning() { return static_cast<int>(Running().size()); }

void CancelModalLoops()
{
    // A copy: a cancelled dialog's handlers may run a loop of their own.
    const std::vector<QPointer<QWidget>> running = Running();
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        // The widget was destroyed while listed, perhaps by a handler of one cancelled just
        // before.
        if (it->isNull())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(it->data()))
            dialog->reject();
        else
            (*it)->close();
    }
}

} // namespace platform
