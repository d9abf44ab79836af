#include "platform/window/run_modal.h"

#include <QDialog>

namespace platform {

int RunModal(QDialog& dialog) { return dialog.exec(); }

} // namespace platform
