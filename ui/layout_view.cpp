/*
 * Builds a top-level Qt window around a set of platform controls and converts between its client
 * geometry and the window rectangle that the layout works with. CreateLayoutView makes the widget,
 * gives each control a child view and applies the layout's stored rectangle. After that, Qt's
 * close, resize and state events reach the owner through the two callbacks. The remaining
 * functions act on the widget from outside and accept a null view.
 */
#include "ui/layout_view.h"

#include "platform/controls/control.h"
#include "platform/controls/control_view.h"
#include "platform/window/screen_metrics.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QResizeEvent>
#include <QString>
#include <QWidget>

namespace ui {
namespace {

class LayoutView : public QWidget {
public:
    explicit LayoutView(LayoutViewEvents events) : m_events(std::move(events)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_events.onClose) {
            QWidget::closeEvent(event);
            return;
        }
        // Ignoring the event keeps the window open. The callback is copied into the queued call,
        // so it stays valid even if it destroys this view.
        event->ignore();
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_events.onClose, Qt::QueuedConnection);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A resize while minimised is not reported here; changeEvent sends the minimised type
        // instead.
        if (m_events.onSize && !isMinimized())
            m_events.onSize(isMaximized() ? kSizeMaximized : kSizeRestored);
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || !m_events.onSize)
            return;
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Only minimising and leaving the minimised state are reported here. Other state changes,
        // such as maximising, reach onSize through the resize they cause.
        if (isMinimized())
            m_events.onSize(kSizeMinimized);
        else if (change->oldState() & Qt::WindowMinimized)
            m_events.onSize(isMaximized() ? kSizeMaximized : kSizeRestored);
    }

private:
    LayoutViewEvents m_events;
};

struct Frame {
    int x, y, caption;
};

Frame FrameOf(const CDaxLayout& layout)
{
    const platform::ScreenMetrics m = platform::GetScreenMetrics();
    return Frame{m.frameWidth, m.frameHeight, layout.HasCaption() ? layout.CaptionHeight() : 0};
}

} // namespace

std::unique_ptr<QWidget> CreateLayoutView(const std::string& title, std::span<platform::Control* const> controls,
                                          const CDaxLayout& layout, LayoutViewEvents events)
{
    auto view = std::make_unique<LayoutView>(std::move(events));
    view->setWindowTitle(QString::fromStdString(title));
    for (platform::Control* control : controls)
        platform::CreateControlView(*control, view.get());
    const LayoutRect& r = layout.WindowRect();
    // A layout that has not been given a rectangle yet has zero size, and the view then keeps Qt's
    // own default geometry.
    if (r.Width() > 0 && r.Height() > 0)
        SetViewWindowRect(view.get(), layout, r);
    return view;
}

LayoutRect GetViewWindowRect(const QWidget* view, const CDaxLayout& layout)
{
    if (!view)
        return {};
    const Frame f = FrameOf(layout);
    const QRect g = view->geometry();
    return LayoutRect{g.x() - f.x, g.y() - f.y - f.caption, g.x() + g.width() + f.x, g.y() + g.height() + f.y};
}

// Exact inverse of GetViewWindowRect while the client area is at least one pixel each way. With a
// 4 pixel frame and a 20 pixel caption, the rectangle (100, 100, 500, 400) gives a client area at
// (104, 124) of 392 x 272, which reads back as the same rectangle.
void SetViewWindowRect(QWidget* view, const CDaxLayout& layout, const LayoutRect& rect)
{
    if (!view)
        return;
    const Frame f = FrameOf(layout);
    const int width = std::max(1, rect.Width() - 2 * f.x);
    const int height = std::max(1, rect.Height() - 2 * f.y - f.caption);
    view->setGeometry(rect.left + f.x, rect.top + f.y + f.caption, width, height);
}

void SetViewFrame(QWidget* view, bool on)
{
    if (!view)
        return;
    // Must be read before the flag changes; a window that was hidden stays hidden.
    const bool visible = view->isVisible();
    view->setWindowFlag(Qt::FramelessWindowHint, !on);
    // Changing the flags hides a shown window.
    if (visible)
        view->show();
}

bool IsViewMinimized(const QWidget* view) { return view && view->isMinimized(); }

void MinimizeView(QWidget* view)
{
    if (view)
        view->showMinimized();
}

void RestoreView(QWidget* view)
{
    if (view)
        view->showNormal();
}

void ShowLayoutView(QWidget* view, bool on)
{
    if (view)
        view->setVisible(on);
}

void RaiseLayoutView(QWidget* view)
{
    if (!view)
        return;
    view->raise();
}

void FocusLayoutView(QWidget* view)
{
    if (!view)
        return;
    // Activation comes first because keyboard focus takes effect only in the active window.
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

} // namespace ui
