#include "platform/window/run_modal.h"

#include "platform/thread/realtime_guard.h"

#include <QDialog>

namespace platform {

int RunModal(QDialog& dialog)
{
    AssertNotRealtime("RunModal");
    return dialog.exec();
}

} // namespace platform
