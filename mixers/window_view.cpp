/*
 * Builds a Qt window from control models in one pass that places unsized controls, creates each
 * view and tracks the extent the window needs. A close handler, when given, takes over from Qt's
 * own close handling.
 */
#include "mixers/window_view.h"

#include "platform/controls/control.h"
#include "platform/controls/control_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QWidget>

namespace {

class WindowView : public QWidget {
public:
    explicit WindowView(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_onClose) {
            QWidget::closeEvent(event);
            return;
        }
        event->ignore();
        // Queued on the application object rather than this window, so the call still runs if the
        // window is destroyed first.
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_onClose, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

std::unique_ptr<QWidget> CreateWindowView(const std::string& title,
                                          std::initializer_list<platform::Control*> controls,
                                          std::function<void()> onClose)
{
    auto view = std::make_unique<WindowView>(std::move(onClose));
    view->setWindowTitle(QString::fromStdString(title));
    int y = 4;
    int width = 200;
    for (platform::Control* control : controls) {
        // One zero dimension is enough to replace the whole geometry, position included.
        if (control->Geometry().width == 0 || control->Geometry().height == 0) {
            control->SetGeometry(platform::Rect{4, y, 192, 28});
            y += 32;
        }
        const platform::Rect& r = control->Geometry();
        width = std::max(width, r.x + r.width + 4);
        // Keeps the next stacked control below everything placed so far: one at y 40 with height
        // 20 moves it to 64.
        y = std::max(y, r.y + r.height + 4);
        platform::CreateControlView(*control, view.get());
    }
    view->resize(width, y);
    return view;
}

void FocusWindowView(QWidget* view)
{
    if (!view)
        return;
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

void ShowWindowView(QWidget* view, bool on)
{
    if (view)
        view->setVisible(on);
}
