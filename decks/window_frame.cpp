/*
 * Forwards show, frame and placement calls to one Qt widget, built by Create or handed in through
 * Adopt. A QPointer holds it and turns null when Qt destroys it, so the operations fetch it
 * through Widget and test it first. Replacing the pointer or destroying this object does not
 * delete the widget.
 */
#include "decks/window_frame.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

namespace {

class FrameWidget : public QWidget {
public:
    FrameWidget(std::function<void()> onClose, QWidget* parent) : QWidget(parent), m_onClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (!m_onClose) {
            QWidget::closeEvent(e);
            return;
        }
        // An ignored close event leaves the window open; onClose decides what happens next.
        e->ignore();
        m_onClose();
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

struct CDaxWindowFrame::Link {
    QPointer<QWidget> widget;
};

CDaxWindowFrame::CDaxWindowFrame() : m_link(std::make_unique<Link>()) {}
CDaxWindowFrame::~CDaxWindowFrame() = default;

QWidget* CDaxWindowFrame::Create(const std::string& title, std::function<void()> onClose, QWidget* parent)
{
    auto* w = new FrameWidget(std::move(onClose), parent);
    w->setWindowTitle(QString::fromStdString(title));
    m_link->widget = w;
    return w;
}

void CDaxWindowFrame::Adopt(QWidget* widget) { m_link->widget = widget; }

QWidget* CDaxWindowFrame::Widget() const { return m_link->widget.data(); }

void CDaxWindowFrame::Show(bool on)
{
    if (QWidget* w = Widget())
        w->setVisible(on);
}

bool CDaxWindowFrame::IsShown() const
{
    const QWidget* w = Widget();
    return w && w->isVisible();
}

void CDaxWindowFrame::SetFrame(bool on)
{
    QWidget* w = Widget();
    if (!w)
        return;
    // Qt hides a widget when its window flags change, so a visible one must be shown again.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::FramelessWindowHint, !on);
    if (visible)
        w->show();
}

WindowRect CDaxWindowFrame::Rect() const
{
    const QWidget* w = Widget();
    if (!w)
        return {};
    const QRect g = w->geometry();
    // QRect::right() is left + width - 1, so the edge comes from the width: left 10, width 300
    // gives right 310.
    return WindowRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CDaxWindowFrame::Place(const WindowRect& r)
{
    QWidget* w = Widget();
    if (!w)
        return;
    // An empty or inverted rectangle still gives a 1 x 1 window.
    w->setGeometry(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    w->show();
    w->raise();
}
